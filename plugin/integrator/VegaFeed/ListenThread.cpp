/*
 * Connects a TCP listener to an integrator: a complete message is parsed into slots, then the
 * integrator's result operation is called with an empty result. The slots are filled before that
 * call, so the integrator can fetch the values during it through TakeText and TakeRect. The
 * constructor only prepares the listener; Run starts it.
 */
#include "ListenThread.h"
#include "Utf8Text.h"

#include <cstdio>

ListenThread::ListenThread(IntegratorPlugin* in, int port, const wxString& name, std::function<wxString()> current,
                           Clock& clock)
    : integrator(in), originalName(name), currentName(std::move(current))
{
    MessageListener::Config c;
    c.port = port;
    c.peer = "VEGA";
    c.complete = VegaMessageComplete;
    c.deliver = [this](const std::string& bytes) { Deliver(bytes); };
    listener = std::make_unique<MessageListener>(std::move(c), clock);
}

// The listener's callback holds this object's address, so it is stopped before the slots go away.
ListenThread::~ListenThread() { CloseListenSocket(); }

void ListenThread::Run()
{
    slots[kVegaPlate].Empty();
    slots[kVegaDirection].Empty();
    rect.Empty();
    listener->Run();
}

void ListenThread::CloseListenSocket() { listener->Stop(); }

void ListenThread::StoreMessage(const std::string& bytes)
{
    const VegaFields f = ParseVegaMessage(bytes);
    const std::string orig = ToUtf8(originalName), now = ToUtf8(currentName ? currentName() : wxString());
    auto line = [&](const char* prefix, const std::string& value) {
        fprintf(stderr, "%s %s, SEND MSG TO INT ORIGNAME:%s NAME:%s\n", prefix, value.c_str(), orig.c_str(),
                now.c_str());
    };
    auto text = [&](int i) {
        const auto& v = f.text[static_cast<size_t>(i)];
        // An element missing from the message leaves its slot as it was and prints no line.
        if (!v) return;
        // Decoded once, whole: a character split between received pieces survives.
        slots[static_cast<size_t>(i)].Store(wxString::FromUTF8(v->data(), v->size()));
        line(VegaLinePrefix(i), *v);
    };
    for (int i = kVegaDate; i <= kVegaRegion; ++i) text(i);
    if (f.rect) rect.Store(SlotRect{f.rect->x, f.rect->y, f.rect->width, f.rect->height});
    // The ROI line is printed for every message; missing corners leave their places empty, as in
    // "ROI ,,,, SEND MSG".
    auto corner = [&](size_t i) { return f.corner[i] ? *f.corner[i] : std::string(); };
    fprintf(stderr, "ROI %s,%s,%s,%s, SEND MSG TO INT ORIGNAME:%s NAME:%s\n", corner(0).c_str(), corner(1).c_str(),
            corner(2).c_str(), corner(3).c_str(), orig.c_str(), now.c_str());
    for (int i = kVegaSpeed; i < kVegaTextFieldCount; ++i) text(i);
}

void ListenThread::Deliver(const std::string& bytes)
{
    StoreMessage(bytes);
    // Without an integrator the message is still stored and printed.
    if (integrator) {
        ResultArgs empty;
        empty.plate = wxString();
        empty.reserved = 0;
        empty.info = wxString();
        integrator->ProcessResult(empty);
    }
}
