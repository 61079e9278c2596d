/*
 * Serves one client socket until it closes: collects request text and, for an accepted start
 * request, sends a transit file and then the images in acknowledged blocks. Entry is the loop,
 * ParseRequest yields a code, HandleRequest acts on it, and Transfer sends through SendFile, Reply
 * and WaitAck. Members carry the session between calls: key, dates, selected transits and the
 * flags for delivery and proof. ClosingStep marks transits in the database only when both flags
 * are set and no date range was asked for. It all runs on the calling thread.
 */
#include "ServerRuntime.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include <algorithm>

#include "EncryptTransitFile.h"
#include "TaggedText.h"
#include "TransitDatabase.h"
#include "TransitFile.h"
#include "TransitTimes.h"
#include "platform/ConsoleText.h"
#include "platform/Tick.h"

namespace {
const size_t kReceiveChunk = 3000;
const int kBlockSize = 2048;
const uint32_t kLingerMs = 1000;

std::string U(const wxString& text)
{
    const wxScopedCharBuffer b = text.utf8_str();
    return std::string(b.data(), b.length());
}

wxString W(const std::string& utf8) { return wxString::FromUTF8(utf8.data(), utf8.size()); }

// The image's file name with its extension, after the last '/' or '\'.
std::string BaseName(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

enum class FileRead { Ok, Missing, Unreadable };

// Whole regular files up to cap; anything else (a folder, a device, a FIFO) is unreadable.
FileRead ReadRegularFile(const std::string& path, size_t cap, std::string& out)
{
    out.clear();
    struct stat st {};
    // This stat only tells missing from unreadable; whatever it fails on counts as missing.
    if (path.empty() || stat(path.c_str(), &st) != 0) return FileRead::Missing;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return FileRead::Unreadable;
    FileRead result = FileRead::Unreadable;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<unsigned long long>(st.st_size) <= cap) {
        out.resize(static_cast<size_t>(st.st_size));
        size_t got = 0;
        for (;;) {
            // Reading goes on to the real end, so a file that grew after fstat is still read
            // whole. The buffer stops at cap + 1, and that extra byte reveals a file past the cap:
            // with a cap of 10000 and 8192 bytes read, it grows to 10001, not 12288.
            if (got == out.size()) out.resize(got + 4096 <= cap + 1 ? got + 4096 : cap + 1);
            const ssize_t n = read(fd, &out[got], out.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<size_t>(n);
            if (got > cap) break;
        }
        out.resize(got);
        if (got <= cap) result = FileRead::Ok;
    }
    close(fd);
    if (result != FileRead::Ok) out.clear();
    return result;
}
}

// Adds the bytes as signed values, so 0x80 counts as -128 and the bytes 0x01 0xFF give 0. Summing
// in uint32_t makes overflow wrap, where a signed sum would be undefined. SendFile puts the result
// into the CRC and BLKCRC tags.
int SignedByteSum(const unsigned char* data, size_t n)
{
    uint32_t sum = 0;
    for (size_t i = 0; i < n; ++i) sum += static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(data[i])));
    return static_cast<int32_t>(sum);
}

ServerRuntime::ServerRuntime(int socket, std::string connectionString, std::string databaseName,
                             std::shared_ptr<const ClientKeys> clientKeys, ServerOptions options,
                             const std::atomic<bool>* stopRequested)
    : socket_(socket),
      connectionString_(std::move(connectionString)),
      databaseName_(std::move(databaseName)),
      clientKeys_(std::move(clientKeys)),
      options_(options),
      stopRequested_(stopRequested)
{
    timeval tv{};
    // The timeout is split into seconds and microseconds: 2500 ms gives 2 and 500000. If both are
    // zero, a send may block without limit.
    tv.tv_sec = options_.sendTimeoutMs / 1000;
    tv.tv_usec = (options_.sendTimeoutMs % 1000) * 1000;
    setsockopt(socket_, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    // Every block waits for its acknowledgement: small sends must leave at once.
    const int on = 1;
    setsockopt(socket_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

ServerRuntime::~ServerRuntime()
{
    if (socket_ >= 0) close(socket_);
}

// A clock in the options replaces this pause; the deadlines elsewhere read TickCount.
void ServerRuntime::SleepMs(unsigned ms)
{
    (options_.clock ? *options_.clock : Clock::System()).SleepMs(ms);
}

void ServerRuntime::Reply(const std::string& text, bool more)
{
    // One send call per message; what the peer does with it is not examined. "more"
    // lets the parts of one block leave together.
    size_t sent = 0;
    while (sent < text.size()) {
        // MSG_NOSIGNAL turns a vanished peer into an error return instead of a SIGPIPE. After a
        // short send the loop goes on from sent; an error or timeout drops the rest silently, and
        // callers notice only by the acknowledgement that fails to come.
        const ssize_t n = send(socket_, text.data() + sent, text.size() - sent, MSG_NOSIGNAL | (more ? MSG_MORE : 0));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        sent += static_cast<size_t>(n);
    }
}

// The connection's main loop. Each round waits for input, handles at most one request and then
// checks the deadlines, so a quiet client is checked too. The stop flag is seen between rounds,
// not during a transfer.
void ServerRuntime::Entry()
{
    endFlag_ = 0;
    std::string received;
    // Deadlines for whole requests: bytes that trickle in renew nothing.
    const uint32_t connected = TickCount();
    uint32_t lastRequest = connected;
    // The longest time between requests: an idleLimit of 9 with a receiveWaitMs of 1000 gives
    // 10000 ms.
    const uint32_t idleMs = static_cast<uint32_t>(options_.idleLimit + 1) * static_cast<uint32_t>(options_.receiveWaitMs);
    bool dropped = false;
    while (!(stopRequested_ && stopRequested_->load())) {
        pollfd p{socket_, POLLIN, 0};
        const int ready = poll(&p, 1, options_.receiveWaitMs);
        if (ready < 0 && errno == EINTR) continue;
        char buf[kReceiveChunk];
        ssize_t n = 0;
        if (ready > 0) {
            n = recv(socket_, buf, sizeof buf, 0);
            if (n <= 0) {
                // The peer is gone: every further receive would come back empty at once.
                dropped = true;
                break;
            }
        }
        if (n > 0) {
            received.append(buf, static_cast<size_t>(n));
            const ParsedRequest r = ParseRequest(received, blockCount_, transits_.size(), wxDateTime::UNow());
            switch (r.kind) {
            case ParsedRequest::Kind::StartConn:
                std::fprintf(stderr, "Rilevato startconn Verifico substr: %s\n", ConsoleText(r.content).c_str());
                std::fprintf(stderr, "Rilevati parametri PKEY:%s\nFROM:%s\nTO:%s\nPKGOK:%d\n",
                             ConsoleText(r.pkey).c_str(), ConsoleText(r.fromText).c_str(),
                             ConsoleText(r.toText).c_str(), r.code == 0 ? 1 : 0);
                // Only a complete start request replaces the session's key and dates; a faulty one
                // leaves the earlier values.
                if (r.code == 0) {
                    publicKey_ = r.pkey;
                    from_ = r.from;
                    to_ = r.to;
                    dateCount_ = r.dateCount;
                    std::fprintf(stderr, "PKEY: %s\nFROM: %s\nTO: %s CHECKDATE:%d\n", ConsoleText(publicKey_).c_str(),
                                 FormatDayTime(from_).c_str(), FormatDayTime(to_).c_str(), dateCount_);
                }
                break;
            case ParsedRequest::Kind::SendTransitFile:
                std::fprintf(stderr, "Rilevata richiesta send transit\n");
                break;
            case ParsedRequest::Kind::SendImages:
                std::fprintf(stderr, "Rilevata richiesta send images\n");
                if (r.code == 2) {
                    // ParseRequest has checked the position against transits_.size(), and nothing
                    // changes the vector in between.
                    TransitRecord& t = transits_[static_cast<size_t>(static_cast<unsigned>(r.postr))];
                    TransitDatabase db;
                    db.Connect(connectionString_, databaseName_);
                    t.sceneImages.clear();
                    t.ocrImages.clear();
                    db.LoadImages(t);
                    db.Disconnect();
                }
                break;
            default:
                break;
            }
            // A code of -1 means the request is still incomplete and renews no deadline. Codes 1,
            // 2 and 5 make HandleRequest do nothing, yet they count as activity.
            if (r.code >= 0) {
                HandleRequest(r.code);
                // Taken after the work, so a long transfer does not count as idle time.
                lastRequest = TickCount();
            }
            // Checked once a complete request has been cut out, so only leftover text counts
            // against the cap.
            if (received.size() > options_.receiveCap) {
                std::fprintf(stderr, "Richiesta troppo lunga\n");
                dropped = true;
                break;
            }
        }
        const uint32_t now = TickCount();
        // The second limit runs from the moment of connection. HandleRequest clears publicKey_
        // when it refuses a key, so repeated refused starts cannot extend it.
        if (TickElapsed(lastRequest, now) > idleMs ||
            (publicKey_.empty() && TickElapsed(connected, now) > static_cast<uint32_t>(options_.startConnLimitMs))) {
            dropped = true;
            break;
        }
        if (endFlag_) break;
    }
    // A dropped connection gets no closing message from here and marks nothing. The other ways out
    // may have run ClosingStep already, in which case it does nothing more.
    if (!dropped) {
        ClosingStep();
        std::fprintf(stderr, "End connection\n");
    }
    CloseSocket();
}

void ServerRuntime::CloseSocket()
{
    // Closing with unread input (the rest of an acknowledgement) would reset the
    // connection and could take the last messages with it: end the sending side first,
    // then read what is left until the peer closes or a short wait is over.
    shutdown(socket_, SHUT_WR);
    const uint32_t start = TickCount();
    for (;;) {
        // The wait is one budget for the whole loop, so a peer that keeps sending cannot stretch
        // it beyond kLingerMs.
        const uint32_t elapsed = TickElapsed(start, TickCount());
        if (elapsed >= kLingerMs) break;
        pollfd p{socket_, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(kLingerMs - elapsed)) <= 0) break;
        char buf[512];
        if (recv(socket_, buf, sizeof buf, 0) <= 0) break;
    }
    close(socket_);
    // Tells the destructor that the descriptor is already closed.
    socket_ = -1;
}

void ServerRuntime::HandleRequest(int code)
{
    switch (code) {
    case 0:
        // Only listed clients get anything: the key must be one of the accepted keys.
        if (!clientKeys_ || !clientKeys_->Accepts(publicKey_)) {
            std::fprintf(stderr, "Chiave pubblica non accettata\n");
            Reply("<ERROR><\\ERROR>");
            // An empty key puts the connection back under the start deadline in Entry.
            publicKey_.clear();
            dateCount_ = 0;
            return;
        }
        Transfer();
        break;
    case 3:
        ClosingStep();
        break;
    case 4:
        Reply("<ERROR><\\ERROR>");
        break;
    // ParseRequest does not produce this code; Transfer passes it after the last image. It is the
    // one place that sets delivered_, which ClosingStep requires before it marks anything.
    case 7:
        Reply("<FILESTRANSFEREND><\\FILESTRANSFEREND>");
        delivered_ = true;
        endFlag_ = 1;
        break;
    default:
        break;
    }
}

// Runs a whole delivery: loads the transits, sends the encrypted transit file, then for each
// transit its main image and its OCR and scene images. A missing acknowledgement ends it through
// ClosingStep with delivered_ still false, so no transit is marked.
void ServerRuntime::Transfer()
{
    Reply("<ACK><\\ACK>");
    transits_.clear();
    {
        TransitDatabase db;
        db.Connect(connectionString_, databaseName_);
        // Two real dates select a range; with fewer, the pending transits are loaded.
        idMax_ = dateCount_ == 2 ? db.LoadTransitsInRange(transits_, from_, to_) : db.LoadPendingTransits(transits_);
        std::fprintf(stderr, "Rilevati %d transiti IDMAX:%d\n", static_cast<int>(transits_.size()), idMax_);
        db.Disconnect();
    }
    std::string plainName;
    const std::string plain = BuildTransitFile(plainName);
    std::string encrypted;
    // The proof belongs to this transfer's key, so the old one is forgotten before any block goes
    // out. Only the transit file sets keyProof_; images have keys of their own, but the proof may
    // come with any acknowledgement of this transfer.
    keyProof_.clear();
    keyProven_ = false;
    EncryptTransitFile(plain, plainName, publicKey_, wxDateTime::UNow(), encrypted, &keyProof_);
    blockCount_ = 0;
    std::fprintf(stderr, "Invio file transit.hex");
    // A failed encryption leaves encrypted empty and takes the same way out as a failed send.
    const int ret = encrypted.empty() ? -1 : SendFile(encrypted, "transit.hex", "DATABASE", 0);
    std::fprintf(stderr, "RETFILE: %d\n", ret);
    if (ret != 0) {
        std::fprintf(stderr, "Invio risposta ENDCONN\n");
        ClosingStep();
        return;
    }
    int numImg = 0;
    // The image lists were filled by BuildTransitFile, so this count is right only after that
    // call. Main images are not part of it.
    for (const TransitRecord& t : transits_) numImg += static_cast<int>(t.ocrImages.size() + t.sceneImages.size());
    std::fprintf(stderr, "NUMIMG TO SEND: %d\n", numImg);
    int handled = 0;
    const int numTr = static_cast<int>(transits_.size());
    for (int i = 0; i < numTr; ++i) {
        const TransitRecord& t = transits_[static_cast<size_t>(i)];
        // Progress follows the listed images, 3 handled of 12 giving 25. With none at all it
        // follows the transits instead, which also avoids dividing by zero.
        const int mainProgress = numImg > 0 ? handled * 100 / numImg : i * 100 / numTr;
        // A main image that is missing or unreadable is passed over without a message to the
        // client.
        if (SendImage(t.imageFile, t.transitTime, mainProgress) == ImageResult::NotAcknowledged) {
            ClosingStep();
            return;
        }
        for (const std::vector<TransitImage>* list : {&t.ocrImages, &t.sceneImages}) {
            for (const TransitImage& image : *list) {
                const ImageResult r = SendImage(image.path, image.imageTime, handled * 100 / numImg);
                if (r == ImageResult::NotAcknowledged) {
                    ClosingStep();
                    return;
                }
                if (r == ImageResult::Missing) {
                    // The client is told of a missing listed image by a bare acknowledgement; an
                    // unreadable one is only logged here.
                    Reply("<ACK><\\ACK>");
                    std::fprintf(stderr, "File non esiste\n");
                }
                // Images that were not sent count too, since numImg includes them.
                ++handled;
            }
        }
    }
    HandleRequest(7);
}

// Reads, encrypts and sends one image, each under a new key. Failures before the first byte is
// sent come back as Missing or Unreadable, and the transfer goes on; only NotAcknowledged stops
// it.
ServerRuntime::ImageResult ServerRuntime::SendImage(const std::string& path, const wxDateTime& date, int progress)
{
    std::string bytes;
    const FileRead read = ReadRegularFile(path, options_.fileCap, bytes);
    if (read == FileRead::Missing) return ImageResult::Missing;
    if (read == FileRead::Unreadable) {
        std::fprintf(stderr, "Impossibile aprire il file %s\n", path.c_str());
        return ImageResult::Unreadable;
    }
    std::string encrypted;
    if (EncryptTransitFile(bytes, path, publicKey_, wxDateTime::UNow(), encrypted) != 1)
        return ImageResult::Unreadable;
    bytes.clear();
    // The client receives a dated folder and the bare file name, while the signature block carries
    // the whole stored path.
    const std::string fname = FormatFileDate(date) + "\\" + BaseName(path);
    return SendFile(encrypted, fname, "FILE", progress) == 0 ? ImageResult::Sent : ImageResult::NotAcknowledged;
}

// Builds the plain text of the transit file in memory: header, one block per transit, footer. It
// also fills the image lists of transits_, which Transfer needs afterwards. Without transits only
// header and footer remain.
std::string ServerRuntime::BuildTransitFile(std::string& name)
{
    const wxDateTime start = wxDateTime::UNow();
    name = PlainTransitFileName(start);
    const int count = static_cast<int>(transits_.size());
    std::string file = TransitFile::Header(count, from_, to_, start);
    // One connection serves the look-ups of the whole file (a connection costs far more
    // than a look-up); after a failure the next transit connects afresh.
    TransitDatabase db;
    for (int i = 0; i < count; ++i) {
        TransitRecord& t = transits_[static_cast<size_t>(i)];
        if (!db.IsConnected()) db.Connect(connectionString_, databaseName_);
        db.LoadImages(t);
        file += TransitFile::TransitBlock(t);
        // Sent without waiting for an answer, so the client hears something during the look-ups.
        // The index starts at 0, so the last message for 10 transits says 9.
        SendProgress(i, count);
    }
    db.Disconnect();
    file += TransitFile::Footer();
    return file;
}

void ServerRuntime::SendProgress(int index, int count)
{
    wxString msg;
    OpenTag(msg, "ACK");
    AddIntTag(msg, "CURRTR", index);
    AddIntTag(msg, "NUMTR", count);
    CloseTag(msg, "ACK");
    Reply(U(msg));
}

// Sends a header and then the content in blocks, waiting for an acknowledgement after each.
// Returns 0 when all were acknowledged, otherwise -2. The header goes out once; a block is tried
// up to five times.
int ServerRuntime::SendFile(const std::string& bytes, const std::string& fname, const std::string& dest, int progress)
{
    // This is the number of the last block, one less than how many are sent. 5000 bytes give 2 and
    // blocks of 2048, 2048 and 904 bytes; exactly 4096 bytes also give 2, and the last block is
    // empty.
    const int numBlock = static_cast<int>(bytes.size() / kBlockSize);
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    wxString header;
    OpenTag(header, "FILE");
    AddTag(header, "FNAME", W(fname));
    AddTag(header, "DEST", W(dest));
    AddIntTag(header, "NUMBLOCK", numBlock);
    AddIntTag(header, "CRC", SignedByteSum(data, bytes.size()));
    AddIntTag(header, "PROGRESS", progress);
    CloseTag(header, "FILE");
    Reply(U(header));
    if (!WaitAck()) {
        std::fprintf(stderr, "ACK NON RICEVUTO\n");
        return -2;
    }
    for (int pos = 0; pos <= numBlock; ++pos) {
        const size_t offset = static_cast<size_t>(pos) * kBlockSize;
        const size_t size = std::min(static_cast<size_t>(kBlockSize), bytes.size() - offset);
        wxString head;
        OpenTag(head, "BLOCK");
        AddIntTag(head, "POS", pos);
        AddIntTag(head, "NBLK", numBlock);
        AddIntTag(head, "BLKSIZE", static_cast<int>(size));
        AddIntTag(head, "BLKCRC", SignedByteSum(data + offset, size));
        OpenTag(head, "DATA");
        wxString tail;
        CloseTag(tail, "DATA");
        CloseTag(tail, "BLOCK");
        const std::string headText = U(head), tailText = U(tail);
        for (int tries = 0;; ++tries) {
            Reply(headText, true);
            // The content goes out raw and may hold anything, even text that looks like a tag, so
            // the receiver has to go by BLKSIZE.
            Reply(std::string(bytes, offset, size), true);
            Reply(tailText);
            if (WaitAck()) break;
            std::fprintf(stderr, "ACK NON RICEVUTO TRIES:%d\n", tries);
            // tries starts at 0, so the fifth attempt is the last. A repeated block keeps its POS,
            // by which the receiver can recognise it.
            if (tries == 4) return -2;
        }
    }
    return 0;
}

// Waits up to ackWaitMs for an acknowledgement and returns 1 or 0. A key proof may follow the
// opening tag; if it matches, keyProven_ is set. A wrong or unfinished proof does not spoil the
// acknowledgement.
int ServerRuntime::WaitAck()
{
    static const std::string kProofOpen = "<PROOF>", kProofClose = "<\\PROOF>";
    std::string held;
    size_t ack = std::string::npos;
    const uint32_t start = TickCount();
    for (;;) {
        if (ack != std::string::npos) {
            // Read on only while what follows "<ACK>" is, or may become, a proof.
            const std::string rest = held.substr(ack + 5);
            const size_t shown = std::min(rest.size(), kProofOpen.size());
            // Compares only as many characters as have arrived. If nothing or just the first
            // bracket follows, a proof is still possible and reading goes on; the backslash of a
            // closing tag differs and ends the wait.
            if (rest.compare(0, shown, kProofOpen, 0, shown) != 0) return 1;
            const size_t end = rest.find(kProofClose);
            if (end != std::string::npos) {
                const std::string proof = rest.substr(kProofOpen.size(), end - kProofOpen.size());
                // Letter case is ignored because the proof is hex text. The test for empty stops
                // an empty proof from matching when no key proof exists.
                if (!keyProof_.empty() && proof.size() == keyProof_.size() &&
                    strncasecmp(proof.c_str(), keyProof_.c_str(), proof.size()) == 0)
                    keyProven_ = true;
                return 1;
            }
        }
        const uint32_t elapsed = TickElapsed(start, TickCount());
        const int acked = ack != std::string::npos ? 1 : 0;
        // The size limit ends the wait when a peer sends much text without completing anything.
        if (elapsed >= static_cast<uint32_t>(options_.ackWaitMs) || held.size() > 300) return acked;
        pollfd p{socket_, POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(options_.ackWaitMs - elapsed));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return acked;
        // held is lost on return, so small reads limit how much of a following message is taken
        // along.
        char buf[10];
        const ssize_t n = recv(socket_, buf, sizeof buf, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return acked;   // the peer is gone: no acknowledgement can come
        held.append(buf, static_cast<size_t>(n));
        // The search covers all of held, because the tag may be split over two reads.
        if (ack == std::string::npos) ack = held.find("<ACK>");
    }
}

// Ends the session once: tells the client, then decides whether the transits may be marked as
// served. closed_ is not reset, so later calls only set endFlag_, which makes Entry leave its
// loop.
void ServerRuntime::ClosingStep()
{
    if (closed_) {
        endFlag_ = 1;
        return;
    }
    closed_ = true;
    Reply("<ENDCONN><\\ENDCONN>");
    // A range request may cover transits served before, so it changes nothing, whatever was
    // delivered or proven.
    if (dateCount_ == 2) {
        std::printf("Aggiornamento transiti non richiesto, richiesti dati da data a data\n");
    } else if (!delivered_) {
        std::printf("Transiti non consegnati: nessun aggiornamento\n");
    } else if (!keyProven_) {
        // Anyone may present a listed public key; only its holder can return the proof.
        std::printf("Transits delivered to a client that did not prove it holds the key: not marked\n");
    } else {
        std::vector<int> ids;
        // The marking goes by the ids that were sent, not by idMax_, so transits stored during the
        // transfer stay pending.
        for (const TransitRecord& t : transits_) ids.push_back(t.id);
        for (int attempt = 0; attempt < 5; ++attempt) {
            TransitDatabase db;
            const bool connected = db.Connect(connectionString_, databaseName_) == 1;
            std::printf("Sincronizzo transiti IDMAX: %d\n", idMax_);
            const int ret = db.MarkTransitsServed(ids);
            std::printf("Sincronizzati transiti RET:%d\n", ret);
            db.Disconnect();
            // A connection that succeeded ends the loop, whatever MarkTransitsServed returned;
            // only a failed connection is tried again. Five attempts have four pauses between
            // them, about 4 seconds in all.
            if (connected) break;
            if (attempt < 4) SleepMs(1000);
        }
    }
    std::fflush(stdout);
    endFlag_ = 1;
}
