#pragma once
// Shared by the transit server's database and connection tests: rows in the test
// database, a client speaking the wire format from its description, and decryption of
// what it received with OpenSSL's EVP calls.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/pem.h>

#include <chrono>
#include <cstring>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "OpenSslCli.h"
#include "TestDatabase.h"
#include "odbccore.h"

namespace vaulttest {

// The site's server setting as a SQL Server site writes it, "host,port": the transit
// server adds no port, and psqlODBC then leaves the port to libpq, which takes the test
// database's from PGPORT (a bare host would reach whatever serves the default port).
inline std::string SiteServer() { return TestEnv("DORV_TEST_DB_SERVER") + ",1433"; }

// These suites have a database of their own, so that emptying Transits disturbs nobody.
inline std::string VaultDbName() { return TestEnv("DORV_TEST_DB_VAULT_NAME"); }

// Rows of the Transits and Images tables. The cases of these suites hold one CTest
// resource lock, so each may empty the tables.
class SiteRows {
public:
    SiteRows()
    {
        conn_.AllocHandles();
        ok_ = conn_.DriverConnect(TestConnectionString(TestEnv("DORV_TEST_DB_SERVER"), TestEnv("DORV_TEST_DB_USER"),
                                                       TestEnv("DORV_TEST_DB_PASSWORD"), VaultDbName()));
    }
    bool ok() const { return ok_; }

    void Clear()
    {
        conn_.Execute("DELETE FROM Transits", 60);
        conn_.Execute("DELETE FROM Images", 60);
    }

    // ID of the new row. Times as "YYYY-MM-DD HH:MM:SS.mmm" or "" for NULL.
    int AddTransit(const std::string& plate, const std::string& time, const std::string& imageFile, int syncro = 0,
                   int id = 0, const std::string& town = "Town", const std::string& address = "Address",
                   const std::string& lane = "Lane 1", int place = 3)
    {
        const std::string t = time.empty() ? "NULL" : "CAST(? AS timestamp(3))";
        SqlParams p;
        std::string sql = "INSERT INTO Transits (";
        if (id) sql += "ID, ";
        sql += "PlateOCR, ImageFile, TransitPlace, TransitTime, RedTime, YellowTime, Town, Address, TransitLane, Syncro) "
               "VALUES (";
        if (id) {
            sql += "?, ";
            p.push_back(SqlParam::Int(id));
        }
        sql += "?, ?, ?, " + t + ", " + t + ", " + t + ", ?, ?, ?, ?) RETURNING ID";
        p.push_back(SqlParam::Text(plate));
        p.push_back(SqlParam::Text(imageFile));
        p.push_back(SqlParam::Int(place));
        for (int i = 0; i < 3 && !time.empty(); ++i) p.push_back(SqlParam::Text(time));
        p.push_back(SqlParam::Text(town));
        p.push_back(SqlParam::Text(address));
        p.push_back(SqlParam::Text(lane));
        p.push_back(SqlParam::Int(syncro));
        ODBCQuery q(conn_);
        q.AllocStatement();
        int newId = 0;
        if (!q.Execute(sql, p) || q.IsEOF() || !q.GetInt(0, &newId)) return 0;
        return newId;
    }

    void AddImage(const std::string& path, const std::string& plate, const std::string& timeOcr,
                  const std::string& timeImg, int pos, int scene)
    {
        conn_.Execute("INSERT INTO Images (ImgPath, Plate, TimeOCR, TimeImg, DTimeRed, DTimeYellow, IDSite, PosImage, "
                      "SceneImg) VALUES (?, ?, CAST(? AS timestamp(3)), CAST(? AS timestamp(3)), ?, ?, ?, ?, ?)",
                      60,
                      {SqlParam::Text(path), SqlParam::Text(plate), SqlParam::Text(timeOcr), SqlParam::Text(timeImg),
                       SqlParam::Int(pos * 10), SqlParam::Int(-pos), SqlParam::Int(3), SqlParam::Int(pos),
                       SqlParam::Int(scene)});
    }

    // Syncro of each row by ID.
    std::map<int, int> Syncro()
    {
        std::map<int, int> out;
        ODBCQuery q(conn_);
        q.AllocStatement();
        if (!q.Execute("SELECT ID, Syncro FROM Transits ORDER BY ID")) return out;
        for (; !q.IsEOF(); q.MoveNext()) {
            int id = 0, s = 0;
            q.GetInt(0, &id);
            q.GetInt(1, &s);
            out[id] = s;
        }
        return out;
    }

    ODBCConnection& conn() { return conn_; }

private:
    ODBCConnection conn_;
    bool ok_ = false;
};

// One message of the server as a client reads it.
struct Message {
    enum Kind { Ack, Progress, File, Block, TransferEnd, EndConn, Error, Closed, TimedOut, Garbage };
    Kind kind = Garbage;
    std::string text;   // the message's tagged text (without a block's raw bytes)
    std::string data;   // a block's raw bytes
    int Int(const std::string& name) const { return std::atoi(Element(text, name).c_str()); }
};

inline int SignedSum(const std::string& bytes)
{
    uint32_t s = 0;
    for (unsigned char c : bytes) s += static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c)));
    return static_cast<int32_t>(s);
}

class WireClient {
public:
    explicit WireClient(int port)
    {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(port));
        connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~WireClient()
    {
        if (fd_ >= 0) close(fd_);
    }
    bool connected() const { return connected_; }
    void Send(const std::string& text) { send(fd_, text.data(), text.size(), MSG_NOSIGNAL); }
    void Ack() { Send("<ACK><\\ACK>"); }
    void CloseWrite() { shutdown(fd_, SHUT_WR); }
    int fd() const { return fd_; }

    Message Next(int timeoutMs = 20000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            Message m;
            const int r = TryParse(m);
            if (r > 0) return m;
            if (r < 0) {
                m.kind = Message::Garbage;
                m.text = buffer_;
                return m;
            }
            const int left = static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
            if (left <= 0) {
                m.kind = Message::TimedOut;
                return m;
            }
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, left) <= 0) continue;
            char buf[65536];
            const ssize_t n = recv(fd_, buf, sizeof buf, 0);
            if (n <= 0) {
                m.kind = buffer_.empty() ? Message::Closed : Message::Garbage;
                m.text = buffer_;
                return m;
            }
            buffer_.append(buf, static_cast<size_t>(n));
        }
    }

    // True when nothing arrives within ms and the peer has not closed.
    bool Silent(int ms)
    {
        if (!buffer_.empty()) return false;
        pollfd p{fd_, POLLIN, 0};
        return poll(&p, 1, ms) == 0;
    }

private:
    // 1 parsed, 0 need more, -1 not a message of the protocol.
    int TryParse(Message& m)
    {
        struct Literal {
            const char* text;
            Message::Kind kind;
        } literals[] = {{"<ACK><\\ACK>", Message::Ack},
                        {"<FILESTRANSFEREND><\\FILESTRANSFEREND>", Message::TransferEnd},
                        {"<ENDCONN><\\ENDCONN>", Message::EndConn},
                        {"<ERROR><\\ERROR>", Message::Error}};
        for (const Literal& l : literals) {
            const std::string t = l.text;
            if (buffer_.compare(0, t.size(), t) == 0) {
                m.kind = l.kind;
                m.text = t;
                buffer_.erase(0, t.size());
                return 1;
            }
        }
        struct Block {
            const char* open;
            const char* close;
            Message::Kind kind;
        } blocks[] = {{"<ACK>\n", "<\\ACK>\n", Message::Progress}, {"<FILE>\n", "<\\FILE>\n", Message::File}};
        for (const Block& b : blocks) {
            if (buffer_.compare(0, std::strlen(b.open), b.open) == 0) {
                const size_t q = buffer_.find(b.close);
                if (q == std::string::npos) return 0;
                m.kind = b.kind;
                m.text = buffer_.substr(0, q + std::strlen(b.close));
                buffer_.erase(0, m.text.size());
                return 1;
            }
        }
        if (buffer_.compare(0, 8, "<BLOCK>\n") == 0) {
            const size_t d = buffer_.find("<DATA>\n");
            if (d == std::string::npos) return 0;
            const std::string head = buffer_.substr(0, d + 7);
            const size_t size = static_cast<size_t>(std::atoi(Element(head, "BLKSIZE").c_str()));
            const std::string tail = "<\\DATA>\n<\\BLOCK>\n";
            if (buffer_.size() < head.size() + size + tail.size()) return 0;
            if (buffer_.compare(head.size() + size, tail.size(), tail) != 0) return -1;
            m.kind = Message::Block;
            m.text = head;
            m.data = buffer_.substr(head.size(), size);
            buffer_.erase(0, head.size() + size + tail.size());
            return 1;
        }
        // A prefix of some message: wait for more.
        for (const char* p : {"<ACK><\\ACK>", "<ACK>\n", "<FILE>\n", "<BLOCK>\n", "<FILESTRANSFEREND><\\FILESTRANSFEREND>",
                              "<ENDCONN><\\ENDCONN>", "<ERROR><\\ERROR>"}) {
            const std::string s = p;
            if (buffer_.size() < s.size() && s.compare(0, buffer_.size(), buffer_) == 0) return 0;
        }
        return buffer_.empty() ? 0 : -1;
    }

    int fd_ = -1;
    bool connected_ = false;
    std::string buffer_;
};

// One file as the client received and checked it.
struct ReceivedFile {
    std::string fname, dest;
    int progress = 0;
    std::string bytes;
    int numBlock = 0;
    int crc = 0;
    int blockSends = 0;   // blocks received, repeats included
    bool complete = false;
    bool framingOk = true;
    std::string framingError;
};

// What a whole exchange gave the client.
struct Exchange {
    std::vector<Message::Kind> kinds;                     // every message in order
    std::vector<std::pair<int, int>> progress;            // CURRTR, NUMTR
    std::vector<ReceivedFile> files;
    int endConns = 0;
    bool transferEnd = false;
    bool closed = false;                                  // the server closed the connection
};

// How the client behaves: whether to acknowledge the file header or block, given the
// file index and POS (-1 for the header); a hook called before acknowledging.
// With proveWith (a private key file), the acknowledgement of the transit file's last block
// carries the key proof, as a client that holds the key sends it.
struct ClientScript {
    std::function<bool(size_t file, int pos)> ack = [](size_t, int) { return true; };
    std::function<void(size_t file, int pos)> beforeAck;
    std::string proveWith;
};

inline std::string KeyProof(const std::string& privateKeyPath, const std::string& file);

// Runs the client side after STARTCONN was sent, until the server closes or goes silent.
inline Exchange RunExchange(WireClient& client, const ClientScript& script = ClientScript(), int timeoutMs = 20000)
{
    Exchange ex;
    ReceivedFile* current = nullptr;
    int expectedPos = 0, numBlock = 0;
    for (;;) {
        const Message m = client.Next(timeoutMs);
        if (m.kind == Message::Closed) {
            ex.closed = true;
            return ex;
        }
        if (m.kind == Message::TimedOut || m.kind == Message::Garbage) {
            ex.kinds.push_back(m.kind);
            return ex;
        }
        ex.kinds.push_back(m.kind);
        if (m.kind == Message::Progress) ex.progress.emplace_back(m.Int("CURRTR"), m.Int("NUMTR"));
        if (m.kind == Message::EndConn) ++ex.endConns;
        if (m.kind == Message::TransferEnd) ex.transferEnd = true;
        if (m.kind == Message::File) {
            ex.files.emplace_back();
            current = &ex.files.back();
            current->fname = Element(m.text, "FNAME");
            current->dest = Element(m.text, "DEST");
            current->progress = m.Int("PROGRESS");
            numBlock = current->numBlock = m.Int("NUMBLOCK");
            current->crc = m.Int("CRC");
            expectedPos = 0;
            const size_t index = ex.files.size() - 1;
            if (script.beforeAck) script.beforeAck(index, -1);
            if (script.ack(index, -1)) client.Ack();
        }
        if (m.kind == Message::Block && current) {
            ++current->blockSends;
            const int pos = m.Int("POS");
            const size_t index = ex.files.size() - 1;
            auto fail = [&](const std::string& why) {
                current->framingOk = false;
                current->framingError = why;
            };
            if (m.Int("NBLK") != numBlock) fail("NBLK");
            if (m.Int("BLKSIZE") != static_cast<int>(m.data.size())) fail("BLKSIZE");
            if (m.Int("BLKCRC") != SignedSum(m.data)) fail("BLKCRC");
            if (pos == expectedPos) {
                if (pos < numBlock && m.data.size() != 2048) fail("short block before the last");
                current->bytes += m.data;
            } else if (pos != expectedPos - 1) {
                fail("POS " + std::to_string(pos) + " after " + std::to_string(expectedPos));
            }
            if (script.beforeAck) script.beforeAck(index, pos);
            if (script.ack(index, pos)) {
                if (pos == expectedPos) ++expectedPos;
                if (index == 0 && pos == numBlock && !script.proveWith.empty())
                    client.Send("<ACK><PROOF>" + KeyProof(script.proveWith, current->bytes) + "<\\PROOF><\\ACK>");
                else
                    client.Ack();
            }
            if (expectedPos == numBlock + 1 && !current->complete) {
                current->complete = true;
                if (current->crc != SignedSum(current->bytes)) fail("CRC");
                if (static_cast<int>(current->bytes.size() / 2048) != numBlock) fail("NUMBLOCK");
            }
        }
    }
}

// The key text of an encrypted file, unwrapped with the private key; empty when it cannot be.
inline std::string UnwrapKeyText(const std::string& privateKeyPath, const std::string& signature)
{
    FILE* f = std::fopen(privateKeyPath.c_str(), "r");
    if (!f) return std::string();
    EVP_PKEY* key = PEM_read_PrivateKey(f, nullptr, nullptr, nullptr);
    std::fclose(f);
    if (!key) return std::string();
    const std::string wrapped = FromHex(Element(signature, "DESKEY"));
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(key, nullptr);
    std::string keyText(1024, '\0');
    size_t len = keyText.size();
    const bool unwrapped = ctx && EVP_PKEY_decrypt_init(ctx) == 1 && EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING) == 1 &&
                           EVP_PKEY_decrypt(ctx, reinterpret_cast<unsigned char*>(&keyText[0]), &len,
                                            reinterpret_cast<const unsigned char*>(wrapped.data()), wrapped.size()) == 1;
    EVP_PKEY_CTX_free(ctx);
    EVP_PKEY_free(key);
    if (!unwrapped || len != 64) return std::string();
    keyText.resize(len);
    return keyText;
}

// HMAC-SHA256 of "DELIVERED" under the file's key text, in hex: what a client that holds the
// key returns.
inline std::string KeyProof(const std::string& privateKeyPath, const std::string& file)
{
    const SplitFile s = Split(file);
    const std::string keyText = s.ok ? UnwrapKeyText(privateKeyPath, s.signature) : std::string();
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (keyText.empty() || !HMAC(EVP_sha256(), keyText.data(), static_cast<int>(keyText.size()),
                                 reinterpret_cast<const unsigned char*>("DELIVERED"), 9, mac, &len))
        return "none";
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < len; ++i) out += std::string{kHex[mac[i] >> 4], kHex[mac[i] & 15]};
    return out;
}

// Decrypts an encrypted file with the private key through OpenSSL's EVP calls.
inline bool DecryptEvp(const std::string& privateKeyPath, const std::string& file, std::string& plain,
                       std::string* signature = nullptr)
{
    const SplitFile s = Split(file);
    if (!s.ok) return false;
    if (signature) *signature = s.signature;
    const std::string keyText = UnwrapKeyText(privateKeyPath, s.signature);
    if (keyText.empty()) return false;
    const std::string des = FromHex(keyText.substr(0, 48));
    unsigned char iv[8] = {};
    EVP_CIPHER_CTX* c = EVP_CIPHER_CTX_new();
    plain.assign(s.content.size() + 8, '\0');
    int n1 = 0, n2 = 0;
    const bool ok = EVP_DecryptInit_ex(c, EVP_des_ede3_cbc(), nullptr, reinterpret_cast<const unsigned char*>(des.data()), iv) == 1 &&
                    EVP_DecryptUpdate(c, reinterpret_cast<unsigned char*>(&plain[0]), &n1,
                                      reinterpret_cast<const unsigned char*>(s.content.data()), static_cast<int>(s.content.size())) == 1 &&
                    EVP_DecryptFinal_ex(c, reinterpret_cast<unsigned char*>(&plain[n1]), &n2) == 1;
    EVP_CIPHER_CTX_free(c);
    if (!ok) return false;
    plain.resize(static_cast<size_t>(n1 + n2));
    return true;
}

inline std::string StartConn(const std::string& key, const std::string& from = "0000", const std::string& to = "0000")
{
    return "<STARTCONN>\n<PKEY>" + key + "<\\PKEY>\n<FROM>" + from + "<\\FROM>\n<TO>" + to + "<\\TO>\n<\\STARTCONN>\n";
}

}  // namespace vaulttest
