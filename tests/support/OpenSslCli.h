#pragma once
// Test support for the encrypted transit files: RSA key pairs made by the openssl command
// line in the three public-key forms clients send, and the openssl command line opening
// an encrypted file (argument vectors, no shell), so the byte format is checked by a
// program that is not ours.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <openssl/evp.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace vaulttest {

inline std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteAll(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A private folder under /tmp, removed with everything in it.
class TempDir {
public:
    TempDir()
    {
        char tmpl[] = "/tmp/dorv-vault-XXXXXX";
        const char* p = mkdtemp(tmpl);
        path_ = p ? p : "";
    }
    ~TempDir()
    {
        if (!path_.empty()) Run({"rm", "-rf", path_});
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

    // Runs a program with an argument vector; stdout (and stderr) to files when named.
    static int Run(const std::vector<std::string>& argv, const std::string& outPath = "",
                   const std::string& errPath = "/dev/null")
    {
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        if (!outPath.empty()) posix_spawn_file_actions_addopen(&fa, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (!errPath.empty()) posix_spawn_file_actions_addopen(&fa, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t pid = -1;
        const int rc = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&fa);
        if (rc != 0) return -1;
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    std::string path_;
};

inline std::string Base64(const std::string& bytes)
{
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(&out[0]),
                                  reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    out.resize(static_cast<size_t>(n));
    return out;
}

inline std::string FromHex(const std::string& hex)
{
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// A key pair from `openssl genpkey`, its public half as SPKI PEM (`openssl pkey -pubout`),
// PKCS#1 PEM (`openssl rsa -RSAPublicKey_out`) and XML <RSAKeyValue>.
struct CliKeyPair {
    std::string privatePath;
    std::string spki;
    std::string pkcs1;
    std::string xml;

    static CliKeyPair Make(const TempDir& dir, const std::string& name, int bits = 2048)
    {
        CliKeyPair k;
        k.privatePath = dir / (name + ".key.pem");
        TempDir::Run({"openssl", "genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:" + std::to_string(bits),
                      "-out", k.privatePath});
        TempDir::Run({"openssl", "pkey", "-in", k.privatePath, "-pubout", "-out", dir / (name + ".spki.pem")});
        TempDir::Run({"openssl", "rsa", "-in", k.privatePath, "-RSAPublicKey_out", "-out", dir / (name + ".pkcs1.pem")});
        TempDir::Run({"openssl", "rsa", "-in", k.privatePath, "-noout", "-modulus"}, dir / (name + ".mod"));
        k.spki = ReadAll(dir / (name + ".spki.pem"));
        k.pkcs1 = ReadAll(dir / (name + ".pkcs1.pem"));
        std::string mod = ReadAll(dir / (name + ".mod"));
        const size_t eq = mod.find('=');
        mod = eq == std::string::npos ? "" : mod.substr(eq + 1);
        while (!mod.empty() && (mod.back() == '\n' || mod.back() == '\r')) mod.pop_back();
        k.xml = "<RSAKeyValue><Modulus>" + Base64(FromHex(mod)) + "</Modulus><Exponent>AQAB</Exponent></RSAKeyValue>";
        return k;
    }
};

// An encrypted file split as a client splits it: at the last "<SIGNATURE>\n" whose offset
// is a multiple of 8.
struct SplitFile {
    bool ok = false;
    std::string content;
    std::string signature;
};

inline SplitFile Split(const std::string& file)
{
    SplitFile s;
    size_t pos = file.rfind("<SIGNATURE>\n");
    while (pos != std::string::npos && pos % 8 != 0) pos = pos == 0 ? std::string::npos : file.rfind("<SIGNATURE>\n", pos - 1);
    if (pos == std::string::npos) return s;
    s.ok = true;
    s.content = file.substr(0, pos);
    s.signature = file.substr(pos);
    return s;
}

inline std::string Element(const std::string& text, const std::string& name)
{
    const std::string open = "<" + name + ">", close = "<\\" + name + ">";
    const size_t p = text.find(open);
    const size_t q = text.find(close);
    if (p == std::string::npos || q == std::string::npos || q < p) return std::string();
    return text.substr(p + open.size(), q - p - open.size());
}

// Opens an encrypted file with the openssl command line: DESKEY by `openssl pkeyutl` with
// the private key, the content by `openssl enc -d -des-ede3-cbc`. False when a step fails.
inline bool OpenWithCli(const TempDir& dir, const CliKeyPair& key, const std::string& file, std::string& plain,
                        std::string* keyText = nullptr)
{
    const SplitFile s = Split(file);
    if (!s.ok) return false;
    WriteAll(dir / "deskey.bin", FromHex(Element(s.signature, "DESKEY")));
    if (TempDir::Run({"openssl", "pkeyutl", "-decrypt", "-inkey", key.privatePath, "-pkeyopt",
                      "rsa_padding_mode:pkcs1", "-in", dir / "deskey.bin", "-out", dir / "keytext.txt"}) != 0)
        return false;
    const std::string text = ReadAll(dir / "keytext.txt");
    if (keyText) *keyText = text;
    if (text.size() < 48) return false;
    WriteAll(dir / "content.bin", s.content);
    if (TempDir::Run({"openssl", "enc", "-d", "-des-ede3-cbc", "-K", text.substr(0, 48), "-iv", "0000000000000000",
                      "-in", dir / "content.bin", "-out", dir / "plain.bin"}) != 0)
        return false;
    plain = ReadAll(dir / "plain.bin");
    return true;
}

}  // namespace vaulttest
