// The access-lock parameters and their file "apar.dat" in the start-up folder.
#include "FileStore.h"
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
