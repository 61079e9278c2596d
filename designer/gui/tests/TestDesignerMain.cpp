// The designer program as built for tests: the same application object and main window,
// with questions answered from a script file (DORV_TEST_PROMPTS), shell hooks that print
// each call (DORV_TEST_SHELL: "refuse-login", "service-found"), and the start folder from
// DORV_TEST_START_FOLDER. Every question and hook call is printed on stdout in order.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "DorvaneApp.h"
#include "ScriptedPrompts.h"
#include "ShellHooks.h"

namespace {
std::string Env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? v : "";
}

void Print(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

class PrintingHooks : public ShellHooks {
public:
    bool refuseLogin = false;
    bool serviceFound = false;
    bool StartupLogin(MyFrame&) override { return Print("HOOK StartupLogin"), !refuseLogin; }
    void EndRuntimeProcesses() override { Print("HOOK EndRuntimeProcesses"); }
    void EndWizardProcess() override { Print("HOOK EndWizardProcess"); }
    bool FindRuntimeService() override { return Print("HOOK FindRuntimeService"), serviceFound; }
    void StopRuntimeService() override { Print("HOOK StopRuntimeService"); }
    void StartRuntimeService() override { Print("HOOK StartRuntimeService"); }
    bool SaveProject(MyFrame&) override { return Print("HOOK SaveProject"), true; }
};
}

class TestDesignerApp : public DorvaneApp {
public:
    bool OnInit() override
    {
        const std::string shell = Env("DORV_TEST_SHELL");
        hooks_.refuseLogin = shell.find("refuse-login") != std::string::npos;
        hooks_.serviceFound = shell.find("service-found") != std::string::npos;
        const std::string script = Env("DORV_TEST_PROMPTS");
        if (!script.empty() && !prompts_.LoadScript(script)) Print("UNEXPECTED unreadable script " + script);
        prompts_.onQuestion = [](const ScriptedPrompts::Question& q) { Print("ASK " + q.kind + " " + q.text); };
        SetPrompts(&prompts_);
        return DorvaneApp::OnInit();
    }

protected:
    MyFrameServices Services() override
    {
        MyFrameServices s;
        s.hooks = &hooks_;
        return s;
    }
    wxString StartFolder() override
    {
        const std::string folder = Env("DORV_TEST_START_FOLDER");
        return folder.empty() ? DorvaneApp::StartFolder() : wxString::FromUTF8(folder.c_str());
    }

private:
    ScriptedPrompts prompts_{[](const std::string& what) { Print("UNEXPECTED " + what); }};
    PrintingHooks hooks_;
};

wxIMPLEMENT_APP(TestDesignerApp);
