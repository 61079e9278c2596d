#pragma once
// FFmpeg's own log lines pass through here so that no "user:password@" reaches the console.
void InstallRedactingFfmpegLog();
