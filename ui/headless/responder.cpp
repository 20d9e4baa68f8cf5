/*
 * Each request is recorded first, then answered from its scripted queue in order, then by the
 * fallback, and otherwise throws std::logic_error, so even the request that threw is on record.
 * The scripts and the records are separate: clearRecords empties only the records and leaves
 * unused scripted answers queued.
 */
#include "ui/headless/responder.hpp"

#include <stdexcept>

namespace ui {

void Responder::setFallback(std::function<int(const MessageBoxRecord&)> messageBox,
                            std::function<std::optional<std::string>(const std::string&)> openFile)
{
    fallbackBox_ = std::move(messageBox);
    fallbackFile_ = std::move(openFile);
}

int Responder::messageBox(const std::string& caption, const std::string& text, MessageBoxKind kind)
{
    boxes_.push_back({caption, text, kind});
    // An OK-only box takes no scripted answer, so the queued answers stay matched to the Yes/No
    // questions.
    if (kind == MessageBoxKind::ok)
        return kIdOk;
    if (!answers_.empty()) {
        int answer = answers_.front();
        answers_.pop_front();
        return answer;
    }
    // The fallback gets the record just stored, with caption and kind as well as text.
    if (fallbackBox_)
        return fallbackBox_(boxes_.back());
    throw std::logic_error("unscripted question: " + text);
}

std::optional<std::string> Responder::openFile(const std::string& initialName)
{
    fileRequests_.push_back(initialName);
    if (!files_.empty()) {
        // An empty optional queued by chooseNextFile is returned as is, which stands for a
        // cancelled dialog.
        std::optional<std::string> path = std::move(files_.front());
        files_.pop_front();
        return path;
    }
    if (fallbackFile_)
        return fallbackFile_(initialName);
    throw std::logic_error("unscripted open-file dialog: " + initialName);
}

std::vector<std::string> Responder::messageTexts() const
{
    std::vector<std::string> texts;
    for (const MessageBoxRecord& box : boxes_)
        texts.push_back(box.text);
    return texts;
}

void Responder::clearRecords()
{
    boxes_.clear();
    fileRequests_.clear();
}

}  // namespace ui
