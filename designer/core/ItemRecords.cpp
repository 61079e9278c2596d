#include "ItemRecords.h"

ShapeList ShapeFromBox(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2)
{
    return ShapeList{{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}};
}

void AssignShape(ShapeList& destination, const ShapeList& source)
{
    destination = source;
}

void ClearShape(ShapeList& shape)
{
    ShapeList().swap(shape);
}
