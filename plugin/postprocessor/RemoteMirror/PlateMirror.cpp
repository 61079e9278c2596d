// The plate list pass: the site server's Platelist becomes a copy of the remote one.
#include "DBThread.h"
#include "TwoPassMirror.h"

namespace remotemirror {

namespace {

struct ServerTraits {
    static wxString Key(const ServerPlateEntry& e) { return PlateKey(e.plate ? wxString::FromUTF8(*e.plate) : wxString()); }
    static int List(const ServerPlateEntry& e) { return e.blacklist; }
    static std::pair<bool, int> Card(const ServerPlateEntry& e) { return {e.badgeNull, e.badgeNull ? 0 : e.badge}; }
    static int Id(const ServerPlateEntry& e) { return e.id; }
};

// The writes go to the site server and stop once its link is lost.
struct LinkWrites {
    TransitWriter& link;
    bool Go() { return link.connected != 0; }
    void Update(int id, const ServerPlateEntry& e) { link.UpdatePlate(id, e); }
    void Insert(const ServerPlateEntry& e) { link.InsertPlate(e); }
    void Delete(int id) { link.DeletePlate(id); }
};

} // namespace

void DBThread::PlateListPass()
{
    ++plateListPasses;
    ConnectBoth();
    if (remote.connected && local.connected) {
        if (local.ReadServerPlateList() && remote.connected && remote.ReadServerPlateList()) MirrorServerPlateList();
    }
    remote.Disconnect();
    local.Disconnect();
}

void DBThread::MirrorServerPlateList()
{
    LinkWrites writes{local};
    MirrorTwoPass<ServerTraits>(remote.serverPlateList, local.serverPlateList, writes);
}

} // namespace remotemirror
