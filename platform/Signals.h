#pragma once
// Process-wide start-up: a peer closing a socket must not kill the program.
void IgnoreSigpipe();
