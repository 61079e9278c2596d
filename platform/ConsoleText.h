#pragma once
// Bytes received from the network, made safe to print on a console: control characters
// (but line feeds and tabs) and DEL are written as \xNN, so that a peer cannot move the
// cursor, clear the screen or forge log lines with carriage returns.
#include <string>

std::string ConsoleText(const std::string& bytes);
