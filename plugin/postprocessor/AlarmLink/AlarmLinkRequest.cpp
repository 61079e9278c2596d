/*
 * Turns one received sensor request into an ordered list of steps without carrying any of them
 * out. The first line, upper-cased, picks the path: a ping ends at once, a vehicle or traffic flow
 * report gives a bookmark and perhaps threshold events, and other headers are looked up in the
 * event list. Steps own copies of their strings and rows, so the list can be handed to another
 * thread and outlive the request. The order of the list is the order in which RunRequestSteps
 * acts.
 */
#include "AlarmLinkRequest.h"

#include <cctype>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <locale.h>

#include "platform/ConsoleText.h"

namespace alarmlink {

namespace {

RequestStep Print(const std::string& text, bool out = false)
{
    // The text is later written with fputs, so percent signs arriving in a request are printed as
    // they are.
    RequestStep s;
    s.kind = out ? RequestStep::Kind::PrintOut : RequestStep::Kind::Print;
    s.text = text;
    return s;
}

// The result format is later used as a printf format with one int argument, so it must hold
// exactly one %d.
RequestStep SendEvent(int id, const char* result = "RESULT: %d\n")
{
    RequestStep s;
    s.kind = RequestStep::Kind::SendEvent;
    s.eventId = id;
    s.resultFormat = result;
    return s;
}

std::string Format(const char* form, int a)
{
    // snprintf cuts a longer line to 63 characters and always terminates it. The density texts
    // used here fit even with the longest int.
    char line[64];
    std::snprintf(line, sizeof line, form, a);
    return line;
}

// Builds the bookmark from the keys found in the text; value: the number after the first
// "=" that follows the key named valueKey, when both were found.
std::string Bookmark(const std::string& text, const char* type, const std::vector<const char*>& keys,
                     const char* valueKey, bool& found, float& value)
{
    std::string b = std::string(type) + ";";
    found = false;
    // Entries follow the order of the keys, not of the text, and absent keys are left out. With
    // type VEHICLE, a text holding the lines "speed=72" and "lane=2" gives
    // "VEHICLE;lane=2;speed=72;". The search is case-sensitive and takes the first place where the
    // key occurs.
    for (const char* key : keys) {
        const size_t at = text.find(key);
        if (at == std::string::npos) continue;
        const size_t end = text.find('\n', at);
        b += text.substr(at, end == std::string::npos ? std::string::npos : end - at) + ";";
        if (std::string(key) == valueKey) {
            const size_t eq = text.find('=', at);
            if (eq != std::string::npos) {
                found = true;
                value = ReadNumber(text.c_str() + eq + 1);
            }
        }
    }
    return b;
}

} // namespace

std::string UpperCase(std::string s)
{
    // The explicit ASCII range keeps the result independent of the locale and leaves the bytes of
    // UTF-8 characters untouched.
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

std::string TrimmedUpper(const std::string& s)
{
    size_t b = 0, e = s.size();
    // The ranges cover space and the codes from tab to carriage return, so a line end of "\r\n"
    // leaves no stray "\r" in a keyword.
    auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (b < e && space(s[b])) ++b;
    while (e > b && space(s[e - 1])) --e;
    return UpperCase(s.substr(b, e - b));
}

float ReadNumber(const char* text)
{
    // The locale object is made once and kept for the life of the process. With it "72.5" reads as
    // 72.5 even when the program's locale has a decimal comma.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return static_cast<float>(strtod_l(text, nullptr, c));
}

std::vector<RequestStep> PlanRequest(const std::string& text, const AlarmLinkSettings& s,
                                     const std::vector<AlarmLinkEvent>& events)
{
    std::vector<RequestStep> steps;
    const size_t lf = text.find('\n');
    // P1 is the offset of the first line feed: "ACPING\n" prints P1:6, and a text without one
    // prints P1:-1.
    const int p1 = lf == std::string::npos ? -1 : static_cast<int>(lf);
    steps.push_back(Print("RECVSTR: " + ConsoleText(text) + " P1:" + std::to_string(p1) + "\n", true));
    const std::string header = UpperCase(text.substr(0, lf));
    // A ping leaves just the RECVSTR line: no event, no bookmark and no event list lookup.
    if (header == "ACPING") return steps;
    steps.push_back(Print("AlarmLink EVENT HEADER: " + ConsoleText(header) + "\n"));

    if (header == "VEHICLE" || header == "TRAFFIC_FLOW") {
        const bool vehicle = header == "VEHICLE";
        bool found = false;
        float v = 0;
        RequestStep bookmark;
        bookmark.kind = RequestStep::Kind::AddBookmark;
        bookmark.camera = s.cameraAddress;
        if (vehicle) {
            steps.push_back(Print("AlarmLink VEHICLE EVENT RELEAVED\n"));
            bookmark.bookmark = Bookmark(text, "VEHICLE", {"class", "lane", "speed", "height", "width", "length"},
                                         "speed", found, v);
        } else {
            steps.push_back(Print("AlarmLink Trafficflow Event Releaved\n"));
            bookmark.bookmark =
                Bookmark(text, "TRAFFIC_FLOW", {"lane", "occupancy", "speed", "density"}, "density", found, v);
        }
        // Without a value no threshold is tested, but the bookmark is still added below.
        if (found) {
            const int max = vehicle ? s.maxSpeed : s.maxDensity, min = vehicle ? s.minSpeed : s.minDensity;
            const int maxEvent = vehicle ? s.maxSpeedEvent : s.maxDensityEvent;
            const int minEvent = vehicle ? s.minSpeedEvent : s.minDensityEvent;
            // Both comparisons are strict, so a value equal to a limit sends nothing. With the
            // default speed limits 0 and 100, a speed of 120 sends maxSpeedEvent and a speed of
            // 100 sends no event.
            if (v > static_cast<float>(max)) {
                steps.push_back(Print(vehicle ? "SEND EVENT SPEEDMAX\n" : Format("SEND EVENT DENSITYMAX %d\n", maxEvent)));
                steps.push_back(SendEvent(maxEvent));
            }
            if (v < static_cast<float>(min)) {
                steps.push_back(Print(vehicle ? "SEND EVENT SPEEDMIN\n" : Format("SEND EVENT DENSITYMIN %d\n", minEvent)));
                steps.push_back(SendEvent(minEvent));
            }
        }
        // The bookmark comes after any events. It carries no result format because RunRequestSteps
        // prints no result for this kind.
        steps.push_back(bookmark);
        return steps;
    }

    // Both sides are trimmed and upper-cased, so a request " door 1\r" matches a row whose keyword
    // is "Door 1".
    const std::string key = TrimmedUpper(header);
    // The loop does not stop at a match: rows sharing a keyword each add their own event, bookmark
    // and command, in list order. Without a match the plan ends with the header line.
    for (const AlarmLinkEvent& row : events) {
        // A row without a keyword (an empty or not a text cell) never matches: an empty
        // request (a connect and close) must not fire it.
        if (TrimmedUpper(row.keyword).empty() || TrimmedUpper(row.keyword) != key) continue;
        int points = 0;
        for (char c : row.cameraAddress) points += c == '.';
        steps.push_back(Print("AlarmLink SEND " + std::to_string(row.alarmId) + " ALARM CAMIP:" + row.cameraAddress +
                              "\nNUMPOINT:" + std::to_string(points) + "\n"));
        steps.push_back(Print("SEND EVENT " + std::to_string(row.alarmId) + " NVR:" + s.nvrAddress +
                              " LOCALIP:" + s.runtimeAddress + "\n"));
        steps.push_back(SendEvent(row.alarmId, "RES: %d\n"));
        steps.push_back(Print("SEND BOOKMARK " + row.bookmark + " NVR:" + s.nvrAddress + " CAMIP:" + row.cameraAddress +
                              "\n"));
        RequestStep b;
        b.kind = RequestStep::Kind::AddBookmark2;
        b.camera = row.cameraAddress;
        b.bookmark = row.bookmark;
        b.resultFormat = "RES: %d\n";
        steps.push_back(b);
        RequestStep run;
        run.kind = RequestStep::Kind::RunCommand;
        // The whole row is copied because the command's arguments are built from it when the step
        // runs.
        run.row = row;
        steps.push_back(run);
    }
    return steps;
}

} // namespace alarmlink
