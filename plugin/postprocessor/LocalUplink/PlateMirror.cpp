// The local copy of the server's plate list: the journal's PLATELIST follows Platelist.
#include <cstdio>

#include "Utf8Text.h"
#include "DBThread.h"
#include "LocalTransitStore.h"
#include "TwoPassMirror.h"
#include "platform/CppSQLite3.h"
#include "platform/Paths.h"

namespace localuplink {

namespace {

std::string Utf8(const wxString& s) { return ToUtf8(s); }

// A time that is not set is stored as NULL, not as a formatted text.
CppSQLite3Value TimeValue(const wxDateTime& t)
{
    return t.IsValid() ? CppSQLite3Value::Text(FormatLocalStamp(t)) : CppSQLite3Value::Null();
}

// Gives the mirror its view of an entry. Plates are matched by the result of PlateKey, while the
// writes below store the plate text as it came.
struct EntryTraits {
    static wxString Key(const PlateEntry& e) { return PlateKey(e.plate); }
    static int List(const PlateEntry& e) { return e.blacklist; }
    static int Card(const PlateEntry& e) { return e.cardId; }
    static int Id(const PlateEntry& e) { return e.id; }
};

// The mirror's three writes on the open journal.
struct LocalWrites {
    CppSQLite3DB& db;
    // Never refuses, so a requested stop does not hold back these writes.
    bool Go() { return true; }
    // The id names the journal's row; the id inside the server's entry is not used.
    void Update(int id, const PlateEntry& s)
    {
        db.execDML("UPDATE PLATELIST SET PLATE=?, START=?, STOP=?, BLACKLIST=?, CARDID=? WHERE ID=?",
                   {CppSQLite3Value::Text(Utf8(s.plate)), TimeValue(s.start), TimeValue(s.stop),
                    CppSQLite3Value::Int(s.blacklist), CppSQLite3Value::Int(s.cardId), CppSQLite3Value::Int(id)});
    }
    // ID is left out of the columns, so the server's id does not enter the journal.
    void Insert(const PlateEntry& s)
    {
        db.execDML("INSERT INTO PLATELIST (PLATE, START, STOP, BLACKLIST, CARDID) VALUES (?, ?, ?, ?, ?)",
                   {CppSQLite3Value::Text(Utf8(s.plate)), TimeValue(s.start), TimeValue(s.stop),
                    CppSQLite3Value::Int(s.blacklist), CppSQLite3Value::Int(s.cardId)});
    }
    void Delete(int id) { db.execDML("DELETE FROM PLATELIST WHERE ID=?", {CppSQLite3Value::Int(id)}); }
};

} // namespace

void DBThread::ReadLocalPlateList()
{
    {
        // Cleared first, so a journal that cannot be opened leaves an empty list, not the one from
        // the last cycle.
        std::lock_guard<std::mutex> lock(plateMutex);
        localPlates.clear();
    }
    CppSQLite3DB db;
    if (!OpenLocal(db)) return;
    try {
        CppSQLite3Query q = db.execQuery("SELECT ID, PLATE, START, STOP, BLACKLIST, CARDID FROM PLATELIST");
        for (; !q.eof(); q.nextRow()) {
            PlateEntry e;
            e.id = q.getIntField(0);
            e.plate = wxString::FromUTF8(q.getStringField(1));
            // START and STOP, columns 2 and 3, are not copied because EntryTraits does not look at
            // them; the entries in this list therefore carry no times from the journal.
            e.blacklist = q.getIntField(4);
            e.cardId = q.getIntField(5);
            std::lock_guard<std::mutex> lock(plateMutex);
            localPlates.push_back(e);
        }
    } catch (const CppSQLite3Exception& e) {
        fprintf(stderr, "LocalUplink: local plate list not read: %s\n", e.errorMessage());
    }
}

// Needs both lists read beforehand: the journal's by ReadLocalPlateList and the server's by the
// writer. The server connection may already be closed, as the writer's list is used from memory.
void DBThread::MirrorPlateList()
{
    CppSQLite3DB db;
    if (!OpenLocal(db)) return;
    // A copy, so the mutex is not held while the transaction waits for a busy file.
    const std::vector<PlateEntry> copy = LocalPlates();
    // One transaction: the integrators never see half a list, and a busy file costs one
    // wait; a mirror that fails is repeated whole in the next cycle.
    try {
        db.inTransaction([&] {
            // Works on the connection that holds the transaction, so its updates, inserts and
            // deletes all belong to it.
            LocalWrites writes{db};
            MirrorTwoPass<EntryTraits>(writer.plateList, copy, writes);
        });
    } catch (const CppSQLite3Exception& e) {
        fprintf(stderr, "LocalUplink: local plate list not updated: %s\n", e.errorMessage());
    }
}

} // namespace localuplink
