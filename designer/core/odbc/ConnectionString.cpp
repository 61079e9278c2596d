/*
 * Builds a SQL Server connection string for ODBC and makes a copy of such a string without its
 * password values. The builder quotes each value, and the copy walks the attributes one by one,
 * following the same brace rule to find where a value ends.
 */
#include "ConnectionString.h"

// For example, "a;b}c" becomes "{a;b}}c}".
std::string OdbcAttributeValue(const std::string& value)
{
    if (value.find_first_of(";{}") == std::string::npos) return value;
    std::string out = "{";
    for (char c : value) {
        out.push_back(c);
        if (c == '}') out.push_back('}');
    }
    out.push_back('}');
    return out;
}

namespace {

bool IsPasswordKey(std::string key)
{
    while (!key.empty() && key.front() == ' ') key.erase(0, 1);
    while (!key.empty() && key.back() == ' ') key.pop_back();
    // Only ASCII letters are lowered, independent of the locale, so " PWD " matches as well.
    for (char& c : key) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return key == "pwd" || key == "password";
}

} // namespace

std::string ConnectionStringWithoutPassword(const std::string& cs)
{
    std::string out;
    size_t i = 0;
    while (i < cs.size()) {
        const size_t eq = cs.find('=', i);
        if (eq == std::string::npos) {
            out += cs.substr(i);
            break;
        }
        const std::string key = cs.substr(i, eq - i);
        // The value: braced (a "}}" inside is one "}") or up to the next ';'.
        size_t end = eq + 1;
        if (end < cs.size() && cs[end] == '{') {
            ++end;
            while (end < cs.size()) {
                if (cs[end] == '}') {
                    // A doubled brace is skipped as a pair: in "{a}};b}" the value goes on past
                    // the ";" to the last brace.
                    if (end + 1 < cs.size() && cs[end + 1] == '}') {
                        end += 2;
                        continue;
                    }
                    ++end;
                    break;
                }
                ++end;
            }
            while (end < cs.size() && cs[end] != ';') ++end;
        } else {
            end = cs.find(';', end);
            if (end == std::string::npos) end = cs.size();
        }
        out += key + "=";
        if (!IsPasswordKey(key)) out += cs.substr(eq + 1, end - eq - 1);
        if (end < cs.size()) out += ";";
        // Steps over the ";". At the end of the text this gives size + 1, which also ends the
        // loop.
        i = end + 1;
    }
    return out;
}

std::string SqlServerConnectionString(const std::string& server, const std::string& database,
                                      const std::string& user, const std::string& password)
{
    return "Driver={SQL Server};Server=" + OdbcAttributeValue(server) + ";Trusted_Connection=no;Database=" +
           OdbcAttributeValue(database) + ";Uid=" + OdbcAttributeValue(user) + ";Pwd=" + OdbcAttributeValue(password) +
           ";";
}
