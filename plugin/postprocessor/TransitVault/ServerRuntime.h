#pragma once
// One client connection of the transit server: its request loop, the transfer of the
// transit file and the images in acknowledged blocks, and the closing step.
#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>
#include <wx/datetime.h>

#include "ClientKeys.h"
#include "TransitRecord.h"

class Clock;

struct ServerOptions {
    int receiveWaitMs = 1000;          // one receive waits at most this long
    int idleLimit = 100;               // a request not complete within (idleLimit + 1) receive waits
                                       // of the last one ends the connection, whatever trickles in
    int startConnLimitMs = 30000;      // a complete STARTCONN must come within this of the connect
    int ackWaitMs = 2000;              // an acknowledgement must come within this
    size_t receiveCap = 64 * 1024;     // received text without a complete request
    size_t fileCap = 256u << 20;       // larger image files count as unreadable
    int sendTimeoutMs = 10000;         // a client that stops reading fails the send
    Clock* clock = nullptr;            // sleeps between database retries; the system clock when null
};

// What ParseRequest found. code: -1 nothing complete, 0 STARTCONN accepted,
// 1 SENDTRANSITFILE, 2 SENDIMAGES accepted (the caller reloads the images), 3 ENDCONN,
// 4 refused, 5 SENDBLOCK accepted.
struct ParsedRequest {
    enum class Kind { None, StartConn, EndConn, SendTransitFile, SendBlock, SendImages };
    Kind kind = Kind::None;
    int code = -1;
    std::string content;               // the text between the request's tags
    bool pkeyPresent = false, fromPresent = false, toPresent = false;
    std::string pkey, fromText, toText;
    wxDateTime from, to;               // the time of the request unless given
    int dateCount = 0;                 // how many of FROM and TO were given as dates
    int num = 0;                       // SENDBLOCK's NUM
    int postr = 0;                     // SENDIMAGES's POSTR
};

class ServerRuntime {
public:
    // Takes over the connected socket; stopRequested may be null.
    ServerRuntime(int socket, std::string connectionString, std::string databaseName,
                  std::shared_ptr<const ClientKeys> clientKeys, ServerOptions options,
                  const std::atomic<bool>* stopRequested);
    ~ServerRuntime();
    ServerRuntime(const ServerRuntime&) = delete;
    ServerRuntime& operator=(const ServerRuntime&) = delete;

    // The connection loop; returns when the connection has ended and the socket is closed.
    void Entry();

    // Finds and consumes one complete request of received (bytes as they came). Pure.
    static ParsedRequest ParseRequest(std::string& received, int blockCount, size_t transitCount,
                                      const wxDateTime& now);

    // 0 sent, -2 not acknowledged.
    int SendFile(const std::string& bytes, const std::string& fname, const std::string& dest, int progress);
    // 1 acknowledged, 0 not. An acknowledgement may carry the key proof,
    // <ACK><PROOF>hex<\PROOF><\ACK>, which is checked here.
    int WaitAck();
    void SendProgress(int index, int count);

private:
    void HandleRequest(int code);
    void Transfer();
    void ClosingStep();
    void Reply(const std::string& text, bool more = false);
    // The plain transit file (UTF-8); fills every transit's image lists.
    std::string BuildTransitFile(std::string& name);
    // Encrypts and sends one image; false when the transfer must end.
    enum class ImageResult { Sent, Missing, Unreadable, NotAcknowledged };
    ImageResult SendImage(const std::string& path, const wxDateTime& date, int progress);
    void SleepMs(unsigned ms);
    void CloseSocket();

    int socket_;
    std::string connectionString_;
    std::string databaseName_;
    std::shared_ptr<const ClientKeys> clientKeys_;
    ServerOptions options_;
    const std::atomic<bool>* stopRequested_;

    int endFlag_ = 0;
    bool closed_ = false;              // the closing step has run
    bool delivered_ = false;           // FILESTRANSFEREND was sent
    std::string keyProof_;             // what the client must return for the transit file's key
    bool keyProven_ = false;           // an acknowledgement carried it: the client holds the key
    std::string publicKey_;
    int dateCount_ = 0;
    wxDateTime from_, to_;
    int idMax_ = 0;
    std::vector<TransitRecord> transits_;
    int blockCount_ = 0;
};

// Byte sum with each byte taken as signed, wrapping modulo 2^32 (clients compare it).
int SignedByteSum(const unsigned char* data, size_t n);
