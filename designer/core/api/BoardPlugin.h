#pragma once
// Digital I/O board plug-in, defined by the host's use of it. The slot order is the contract.
#include <wx/string.h>
#include <wx/arrstr.h>
#include <wx/dynarray.h>
#include "DorvApi.h"

// ListPins kinds: 0 and 1 inputs, 2 and 3 outputs, 99 every pin.
enum { PIN_KIND_INPUT_A = 0, PIN_KIND_INPUT_B = 1, PIN_KIND_OUTPUT_A = 2, PIN_KIND_OUTPUT_B = 3,
       PIN_KIND_ALL = 99 };

class BoardPlugin {
public:
    // window: the main window (the native handle of the original design).
    virtual int Start(wxWindow* window, wxString name, int id) = 0;
    virtual int Stop(int reserved) = 0;
    virtual int GetPinValue(int pinId, int kind) = 0;
    virtual int Reserved() = 0;   // never called; keeps the slots that follow in place
    // Appends the name and id of every pin of one kind.
    virtual int ListPins(wxArrayString* names, wxArrayInt* ids, int kind) = 0;
    virtual int SetPinValue(int pinId, int value) = 0;
    virtual wxString GetName() = 0;
    virtual wxString GetType() = 0;
    virtual wxString GetSettings(int reserved) = 0;
    virtual int SetSettings(wxString settings) = 0;
    virtual int HasOwnSettingsDialog() = 0;
    virtual int ShowSettings(wxWindow* parent, wxString projectText) = 0;
    virtual ~BoardPlugin() = default;
};

typedef BoardPlugin* (*CreateBoardPluginFn)();
#define DORV_BOARD_FACTORY "CreateBoardPlugin"
