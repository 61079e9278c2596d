#pragma once
// How a pushed read is named and read: its picture's name from the image id or from the
// camera's date and time pieces, its direction and its country id.
#include <string>
#include <vector>

// The pieces of a text split at "-": an empty piece between two separators counts, an
// empty one after a final separator does not.
std::vector<std::string> SplitPieces(const std::string& text);

// The image id when not empty, else "<plate>-<d1>_<d2>_<d3>_<t1>_<t2>_<t3>_<t4>" with the
// first three date pieces and the first four time pieces (missing ones empty).
std::string VegaImageId(const std::string& imageId, const std::string& plate, const std::string& date,
                        const std::string& time);

// 1 for exactly "Outgoing" or "1", else 0.
int VegaOutgoing(const std::string& direction);
