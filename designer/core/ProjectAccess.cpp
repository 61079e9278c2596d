// The access-lock parameters and their file "apar.dat" in the start-up folder.
#include <sys/stat.h>
#include <utility>
#include <wx/intl.h>
#include <wx/log.h>
#include "FileStore.h"
#include "NetVideoServices.h"
#include "PasswordVerifier.h"
#include "Project.h"
#include "RecordCodec.h"
#include "Utf8Text.h"
#include "platform/Paths.h"
#include "platform/Tick.h"

namespace {

const std::int32_t kAccessFileVersion = 6;

std::string AccessFilePath(const wxString& startFolder)
{
    return JoinPath(ToUtf8(startFolder), "apar.dat");
}

// The value of "key=value" on its own line, without the line's end; empty when absent.
std::string SettingValue(const std::string& text, const std::string& key)
{
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.compare(0, key.size() + 1, key + "=") == 0)
            return line.substr(key.size() + 1);
        start = end + 1;
    }
    return std::string();
}

}  // namespace

int Project::SetDefaultAccess()
{
    accessUser = "admin";
    // An empty setting would leave the lock without a usable password.
    const wxString password = DefaultAccessPassword.empty() ? wxString(DORV_DEFAULT_ACCESS_PASSWORD)
                                                            : DefaultAccessPassword;
    accessPassword = MakePasswordVerifier(password);
    accessLock = 1;
    {
        wxMutexLocker lock(activityMutex);
        lastActivityTick = 0;
    }
    accessTimeout = 1;
    return 0;
}

int Project::LoadDesignerSettings()
{
    DefaultAccessPassword = DORV_DEFAULT_ACCESS_PASSWORD;
    RuntimeService = "dorvane-runtime.service";
    RuntimeProgram = "dorvane-runtime";
    WatchdogProgram = "dorvwatchdog";
    WizardProgram = "dorvwizard";
    const std::string path = JoinPath(ToUtf8(startFolder), kDesignerSettingsFile);
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return 0;
    // It holds a password: a file others may read is not trusted to be the installer's.
    if ((st.st_mode & 077) != 0) {
        wxLogWarning(_("Ignored %s: it must be readable by its owner only (mode 0600)"), kDesignerSettingsFile);
        return -1;
    }
    std::string text;
    if (ReadWholeFile(path, text, 64u << 10) != FileReadResult::Ok) {
        wxLogWarning(_("Cannot read %s"), kDesignerSettingsFile);
        return -1;
    }
    const wxString password = wxString::FromUTF8(SettingValue(text, "DefaultAccessPassword"));
    if (!password.empty())
        DefaultAccessPassword = password;
    // Each of these, when given and not empty, replaces the delivered name.
    const std::pair<const char*, wxString*> names[] = {{"RuntimeService", &RuntimeService},
                                                       {"RuntimeProgram", &RuntimeProgram},
                                                       {"WatchdogProgram", &WatchdogProgram},
                                                       {"WizardProgram", &WizardProgram}};
    for (const auto& [key, field] : names) {
        const wxString value = wxString::FromUTF8(SettingValue(text, key));
        if (!value.empty())
            *field = value;
    }
    // The login the ONVIF devices ask for; handed on, never kept or printed here.
    TheNetVideo().SetOnvifCredentials(SettingValue(text, "OnvifUser"), SettingValue(text, "OnvifPassword"));
    return 1;
}

int Project::LoadAccessParameters()
{
    std::string bytes;
    if (ReadWholeFile(AccessFilePath(startFolder), bytes, 1u << 20) != FileReadResult::Ok)
        return -1;
    RecordReader in(bytes);
    std::int32_t version = 0, lockFlag = 0, timeout = 0;
    wxString user, password;
    if (!in.Int(version) || !in.String(user) || !in.String(password) || !in.Int(lockFlag) ||
        !in.Int(timeout))
        return -1;
    wxString verifier = version == kAccessFileVersion ? password : MakePasswordVerifier(password);
    if (!IsPasswordVerifier(verifier))
        return -1;
    accessUser = user;
    accessPassword = verifier;
    accessLock = lockFlag;
    accessTimeout = timeout;
    // An older file may hold the password in the clear: it goes from the disk at once.
    if (version != kAccessFileVersion)
        SaveAccessParameters();
    return 1;
}

int Project::SaveAccessParameters()
{
    RecordWriter out;
    out.Int(kAccessFileVersion);
    out.String(accessUser);
    out.String(accessPassword);
    out.Int(accessLock);
    out.Int(accessTimeout);
    return WriteFileAtomically(AccessFilePath(startFolder), out.Bytes(), 0600) ? 0 : -1;
}

int Project::TouchActivity()
{
    wxMutexLocker lock(activityMutex);
    lastActivityTick = TickCount();
    return 0;
}

void Project::SetAccessPassword(wxString password)
{
    accessPassword = MakePasswordVerifier(password);
}

bool Project::CheckAccess(wxString user, wxString password)
{
    // The hash is computed whatever the user, so a wrong name takes as long as a wrong password.
    bool passwordOk = CheckPasswordVerifier(accessPassword, password);
    return passwordOk && user == accessUser;
}
