#pragma once
// Prompts that answer from a script: each question must be the next one the script
// expects (same kind and text), every question is recorded, and an unexpected one is
// reported through the failure callback (a test failure in GoogleTest programs) and
// answered with No / Cancel.
#include <cstdio>
#include <deque>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <wx/dialog.h>
#include <wx/defs.h>

#include "UiPrompts.h"

class ScriptedPrompts : public UiPrompts {
public:
    struct Answer {
        std::string kind;    // "message", "file", "folder", "text", "modal"
        std::string text;    // the message, or the dialog's title for "modal"
        std::string answer;  // "yes", "no", "ok", "cancel"; a path or text; a modal end code
        // For "modal": runs while the dialog would be shown; its result is the end code.
        std::function<int(wxDialog&)> act;
    };
    struct Question {
        std::string kind, text, caption;
    };

    explicit ScriptedPrompts(std::function<void(const std::string&)> onUnexpected = nullptr)
        : onUnexpected_(std::move(onUnexpected))
    {
    }

    void Expect(const std::string& kind, const std::string& text, const std::string& answer,
                std::function<int(wxDialog&)> act = nullptr)
    {
        script_.push_back({kind, text, answer, std::move(act)});
    }
    // Lines "kind|text|answer"; blank lines and lines starting with '#' are skipped.
    bool LoadScript(const std::string& path)
    {
        std::ifstream in(path);
        if (!in) return false;
        std::string line;
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == '#') continue;
            const size_t a = line.find('|'), b = line.rfind('|');
            if (a == std::string::npos || a == b) return false;
            Expect(line.substr(0, a), Unescape(line.substr(a + 1, b - a - 1)), line.substr(b + 1));
        }
        return true;
    }

    const std::vector<Question>& Asked() const { return asked_; }
    std::vector<std::string> AskedTexts() const
    {
        std::vector<std::string> out;
        for (const Question& q : asked_) out.push_back(q.text);
        return out;
    }
    size_t Pending() const { return script_.size(); }
    bool Failed() const { return failed_; }
    // Called after each question is recorded, before it is answered.
    std::function<void(const Question&)> onQuestion;

    int Message(const wxString& message, const wxString& caption, long style, wxWindow*) override
    {
        Answer a;
        if (!Next("message", message, caption, a)) return (style & wxYES_NO) ? wxNO : wxCANCEL;
        if (a.answer == "yes") return wxYES;
        if (a.answer == "no") return wxNO;
        if (a.answer == "ok") return wxOK;
        return wxCANCEL;
    }
    bool ChooseFile(const wxString& message, const wxString&, const wxString&, bool, wxWindow*,
                    wxString& path) override
    {
        return Text("file", message, "", path);
    }
    bool ChooseFolder(const wxString& message, const wxString&, wxWindow*, wxString& path) override
    {
        return Text("folder", message, "", path);
    }
    bool EnterText(const wxString& message, const wxString& caption, const wxString&, wxWindow*,
                   wxString& text) override
    {
        return Text("text", message, caption, text);
    }
    int RunModal(wxDialog& dialog) override
    {
        Answer a;
        if (!Next("modal", dialog.GetTitle(), "", a)) return wxID_CANCEL;
        if (a.act) return a.act(dialog);
        return std::atoi(a.answer.c_str());
    }

private:
    static std::string Unescape(const std::string& s)
    {
        std::string out;
        for (size_t i = 0; i < s.size(); ++i) {
            if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == 'n') {
                out += '\n';
                ++i;
            } else {
                out += s[i];
            }
        }
        return out;
    }
    bool Text(const char* kind, const wxString& message, const wxString& caption, wxString& out)
    {
        Answer a;
        if (!Next(kind, message, caption, a) || a.answer == "cancel") return false;
        out = wxString::FromUTF8(a.answer.c_str());
        return true;
    }
    bool Next(const char* kind, const wxString& text, const wxString& caption, Answer& out)
    {
        Question q{kind, std::string(text.utf8_str()), std::string(caption.utf8_str())};
        asked_.push_back(q);
        if (onQuestion) onQuestion(q);
        if (script_.empty() || script_.front().kind != q.kind || script_.front().text != q.text) {
            std::string what = "unexpected " + q.kind + " \"" + q.text + "\"";
            if (!script_.empty()) what += " (expected " + script_.front().kind + " \"" + script_.front().text + "\")";
            failed_ = true;
            if (onUnexpected_) onUnexpected_(what);
            else std::fprintf(stderr, "ScriptedPrompts: %s\n", what.c_str());
            return false;
        }
        out = script_.front();
        script_.pop_front();
        return true;
    }

    std::function<void(const std::string&)> onUnexpected_;
    std::deque<Answer> script_;
    std::vector<Question> asked_;
    bool failed_ = false;
};
