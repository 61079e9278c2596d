#pragma once
// GTK's complaints as test failures, and windows shrunk step by step while shown, each size
// laid out by GTK before it is looked at, as a user's dragging of a border does it.
#include <dlfcn.h>
#include <glib.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/propgrid/propgrid.h>
#include <wx/textctrl.h>
#include <wx/window.h>

#include "UserInput.h"

namespace toolkit {

inline GLogWriterOutput FailOnComplaint(GLogLevelFlags level, const GLogField* fields, gsize n, gpointer data)
{
    std::string domain, message;
    for (gsize i = 0; i < n; ++i) {
        const std::string key = fields[i].key;
        if (fields[i].length >= 0) continue;   // only texts are looked at
        if (key == "GLIB_DOMAIN") domain = static_cast<const char*>(fields[i].value);
        if (key == "MESSAGE") message = static_cast<const char*>(fields[i].value);
    }
    if (domain == "Gtk" && (level & (G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING)))
        ADD_FAILURE() << "Gtk" << ((level & G_LOG_LEVEL_CRITICAL) ? "-CRITICAL " : "-WARNING ") << message;
    return g_log_writer_default(level, fields, n, data);
}

// GTK's criticals and warnings (a widget given less room than it must have) are faults of the
// window that caused them, though GTK only prints them. GTK logs through GLib's structured log,
// so only a writer sees them (wx installs none unless asked to). Once a process.
inline void FailOnComplaints() { g_log_set_writer_func(&FailOnComplaint, nullptr, nullptr); }

// GTK lays a window out on its own clock, after wx sized it: runs events until the window's
// widget has been given the size (a top-level window's client size); false after ten seconds.
inline bool WaitForLayout(wxWindow* w, const wxSize& size)
{
    using Allocated = int (*)(void*);
    static const auto width = reinterpret_cast<Allocated>(dlsym(RTLD_DEFAULT, "gtk_widget_get_allocated_width"));
    static const auto height = reinterpret_cast<Allocated>(dlsym(RTLD_DEFAULT, "gtk_widget_get_allocated_height"));
    if (!width || !height) return false;
    return user_input::WaitFor([&] {
        const wxSize wx = w->IsTopLevel() ? w->GetClientSize() : w->GetSize();
        return wx == size && width(w->GetHandle()) == size.x && height(w->GetHandle()) == size.y;
    });
}

// A shown window taken from one size to another in `steps` even steps, each laid out by GTK
// before `check` looks at it (a top-level window by its client size).
inline void ResizeStepByStep(wxWindow* w, const wxSize& from, const wxSize& to, int steps,
                             const std::function<void()>& check)
{
    for (int i = 0; i <= steps; ++i) {
        const wxSize size(from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps);
        SCOPED_TRACE(wxString::Format("at %dx%d", size.x, size.y).ToStdString());
        if (w->IsTopLevel())
            w->SetClientSize(size);
        else
            w->SetSize(size);
        EXPECT_TRUE(WaitForLayout(w, size)) << "GTK never laid the window out at its size";
        check();
    }
}

// Each grid, list or scrolled text among the window's children is hidden or shows at least a
// row of text: never a scrolled control too small for its rows.
inline void ExpectScrolledHiddenOrARowTall(wxWindow* parent)
{
    for (wxWindow* child : parent->GetChildren()) {
        int row = 0;
        if (auto* grid = dynamic_cast<wxPropertyGrid*>(child))
            row = grid->GetRowHeight();
        else if (dynamic_cast<wxListCtrl*>(child) || dynamic_cast<wxListBox*>(child))
            row = child->GetCharHeight();
        else if (auto* text = dynamic_cast<wxTextCtrl*>(child); text && text->IsMultiLine())
            row = child->GetCharHeight();
        if (!row || !child->IsShown()) continue;
        EXPECT_GE(child->GetSize().y, row) << child->GetName() << " shown with no row in view";
        EXPECT_GE(child->GetSize().x, row) << child->GetName() << " shown with no row in view";
    }
}

}  // namespace toolkit
