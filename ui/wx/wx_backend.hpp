// The wxWidgets toolkit behind the dialog layer. Needs a running wxApp: the
// application creates one and uses this backend from its OnInit.
#pragma once

#include "ui/backend.hpp"

namespace ui {

class WxBackend : public Backend {
public:
    // The wxApp's name, which wxWidgets takes from the executable's name.
    std::string appName() const override;
    int messageBox(const std::string& text, MessageBoxKind kind) override;
    std::optional<std::string> openFile(const std::string& initialName) override;
    std::unique_ptr<Window> createWindow(const res::DialogTemplate& dialog,
                                         WindowEvents& events) override;
};

}  // namespace ui
