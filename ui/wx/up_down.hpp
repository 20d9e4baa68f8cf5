// The arrows of an up-down control, drawn by us: the toolkit's own spin
// button needs far more room than a dialog template gives it. A click on the
// upper half steps up, on the lower half down; the step goes to a callback,
// which keeps the position in the buddy field.
#pragma once

#include <wx/control.h>

#include <functional>

class UpDownArrows : public wxControl {
public:
    UpDownArrows(wxWindow* parent, int id, const wxPoint& position, const wxSize& size);

    void SetRange(int low, int high);
    int GetMin() const { return low_; }
    int GetMax() const { return high_; }
    // Called with +1 or -1 for each click.
    void onStep(std::function<void(int)> step) { step_ = std::move(step); }

private:
    void paint(wxPaintEvent& event);
    void click(wxMouseEvent& event);

    int low_ = 0;
    int high_ = 100;
    std::function<void(int)> step_;
};
