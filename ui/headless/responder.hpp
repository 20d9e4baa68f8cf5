// Answers the message boxes and open-file dialogs of the headless backend
// from a script, and records every one that was shown, so tests can check
// what the user was asked.
#pragma once

#include "ui/backend.hpp"

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ui {

struct MessageBoxRecord {
    std::string caption;
    std::string text;
    MessageBoxKind kind;
};

class Responder {
public:
    // The answer (kIdYes or kIdNo) to the next Yes/No question. A box with
    // only an OK button is always answered kIdOk and takes no answer.
    void answerNext(int answer) { answers_.push_back(answer); }
    // The outcome of the next open-file dialog: a path, or nothing to cancel.
    void chooseNextFile(std::optional<std::string> path) { files_.push_back(std::move(path)); }
    // Asked when no scripted answer is left (an interactive front end, say).
    // Without it an unscripted question or open-file dialog throws
    // std::logic_error, so no test passes on an answer it never chose.
    void setFallback(std::function<int(const MessageBoxRecord&)> messageBox,
                     std::function<std::optional<std::string>(const std::string&)> openFile);

    int messageBox(const std::string& caption, const std::string& text, MessageBoxKind kind);
    std::optional<std::string> openFile(const std::string& initialName);

    const std::vector<MessageBoxRecord>& messageBoxes() const { return boxes_; }
    // Texts of the message boxes shown, in order.
    std::vector<std::string> messageTexts() const;
    // Initial file names of the open-file dialogs shown, in order.
    const std::vector<std::string>& openFileRequests() const { return fileRequests_; }
    void clearRecords();

private:
    std::deque<int> answers_;
    std::deque<std::optional<std::string>> files_;
    std::function<int(const MessageBoxRecord&)> fallbackBox_;
    std::function<std::optional<std::string>(const std::string&)> fallbackFile_;
    std::vector<MessageBoxRecord> boxes_;
    std::vector<std::string> fileRequests_;
};

}  // namespace ui
