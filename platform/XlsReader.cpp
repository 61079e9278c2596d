/*
 * Copies the first worksheet of a workbook into a full grid of cells through one FreeXL handle.
 * The sheet must be selected before its size and cells are read, since FreeXL answers both for the
 * active sheet. Failing steps leave through one lambda that reports, closes the handle and empties
 * the result, so the caller gets no half-filled sheet.
 */
#include "XlsReader.h"

#include <freexl.h>

bool ReadFirstXlsSheet(const std::string& path, XlsSheet& sheet, std::string* error)
{
    sheet = XlsSheet();
    const void* handle = nullptr;
    auto fail = [&](const char* what, int rc) {
        if (error) *error = std::string(what) + " (" + std::to_string(rc) + ")";
        if (handle) freexl_close(handle);
        sheet = XlsSheet();
        return false;
    };
    int rc = freexl_open(path.c_str(), &handle);
    if (rc != FREEXL_OK) return fail("cannot open workbook", rc);
    unsigned int count = 0;
    rc = freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &count);
    // A workbook with no sheets also fails here, with a message ending in "(0)" because the call
    // itself succeeded.
    if (rc != FREEXL_OK || count == 0) return fail("workbook without worksheet", rc);
    rc = freexl_select_active_worksheet(handle, 0);
    if (rc != FREEXL_OK) return fail("cannot select the first worksheet", rc);
    unsigned int rows = 0;
    unsigned short columns = 0;
    rc = freexl_worksheet_dimensions(handle, &rows, &columns);
    if (rc != FREEXL_OK) return fail("cannot read the worksheet's size", rc);
    sheet.rows = rows;
    sheet.columns = columns;
    // Cells start as Empty, so the ones skipped below keep their place in the grid.
    sheet.cells.assign(rows, std::vector<XlsCell>(columns));
    for (unsigned r = 0; r < rows; ++r) {
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue v;
            // One unreadable cell stays Empty instead of failing the whole sheet.
            if (freexl_get_cell_value(handle, r, c, &v) != FREEXL_OK) continue;
            XlsCell& cell = sheet.cells[r][c];
            switch (v.type) {
            case FREEXL_CELL_INT:
                cell.kind = XlsCell::Kind::Number;
                cell.number = v.value.int_value;
                break;
            case FREEXL_CELL_DOUBLE:
                cell.kind = XlsCell::Kind::Number;
                cell.number = v.value.double_value;
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME:
                cell.kind = XlsCell::Kind::Text;
                // Copied while the handle is still open; the null test is needed because a
                // std::string cannot be built from a null pointer.
                cell.text = v.value.text_value ? v.value.text_value : "";
                break;
            default:
                break;
            }
        }
    }
    freexl_close(handle);
    return true;
}
