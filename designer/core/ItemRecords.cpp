/*
 * Builds, copies, empties and measures lane polygons held as plain point vectors.
 */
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
    // Swapping with a temporary gives the storage back too; clear() would keep the capacity.
    ShapeList().swap(shape);
}

bool GetShapeBoundingBox(const ShapeList& shape, ShapeBox& box)
{
    if (shape.empty()) return false;
    ShapeBox b;
    // Starting from the first point, not from 0, keeps the minimum right for polygons away from
    // the origin.
    b.x1 = b.x2 = shape[0].x;
    b.y1 = b.y2 = shape[0].y;
    for (const ShapePoint& p : shape) {
        if (p.x < b.x1) b.x1 = p.x;
        if (p.x > b.x2) b.x2 = p.x;
        if (p.y < b.y1) b.y1 = p.y;
        if (p.y > b.y2) b.y2 = p.y;
    }
    box = b;
    return true;
}
