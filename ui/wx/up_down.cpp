/*
 * Draws an up-down control as two native push buttons stacked in the client area, each with a
 * filled triangle, and turns a left click or double click into a step of +1 on the upper half or
 * -1 on the lower half, passed to step_ when one is set and the control is enabled. SetRange only
 * stores the bounds, ordered so that low_ never exceeds high_.
 */
#include "ui/wx/up_down.hpp"

#include <wx/dcclient.h>
#include <wx/renderer.h>
#include <wx/settings.h>

#include <algorithm>

UpDownArrows::UpDownArrows(wxWindow* parent, int id, const wxPoint& position, const wxSize& size)
    : wxControl(parent, id, position, size, wxBORDER_NONE)
{
    // With the paint background style the paint handler clears the area itself, using the parent's
    // colour.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &UpDownArrows::paint, this);
    Bind(wxEVT_LEFT_DOWN, &UpDownArrows::click, this);
    Bind(wxEVT_LEFT_DCLICK, &UpDownArrows::click, this);
}

void UpDownArrows::SetRange(int low, int high)
{
    low_ = std::min(low, high);
    high_ = std::max(low, high);
}

void UpDownArrows::paint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    wxSize size = GetClientSize();
    dc.SetBackground(wxBrush(GetParent()->GetBackgroundColour()));
    dc.Clear();
    int half = size.y / 2;
    wxRendererNative& renderer = wxRendererNative::Get();
    renderer.DrawPushButton(this, dc, wxRect(0, 0, size.x, half));
    renderer.DrawPushButton(this, dc, wxRect(0, half, size.x, size.y - half));
    dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT)));
    dc.SetPen(*wxTRANSPARENT_PEN);
    int cx = size.x / 2;
    // Triangle half-width: for a 16x30 client, half is 15, so w = max(2, min(4, 5)) = 4; top is 7,
    // so the up triangle spans x 4 to 12 with its base at y 9 and its tip at y 5.
    int w = std::max(2, std::min(size.x / 4, half / 3));
    int top = half / 2;
    int bottom = half + (size.y - half) / 2;
    wxPoint up[] = {{cx - w, top + w / 2}, {cx + w, top + w / 2}, {cx, top - w / 2}};
    wxPoint down[] = {{cx - w, bottom - w / 2}, {cx + w, bottom - w / 2}, {cx, bottom + w / 2}};
    dc.DrawPolygon(3, up);
    dc.DrawPolygon(3, down);
}

void UpDownArrows::click(wxMouseEvent& event)
{
    // A click exactly on the midline counts as a step down.
    if (step_ && IsEnabled())
        step_(event.GetY() < GetClientSize().y / 2 ? 1 : -1);
}
