// Transactions of the ODBC wrapper: work that must arrive whole (a transit with its
// alarm) or not at all.
#include "odbccore.h"

namespace {
bool Succeeded(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO; }
} // namespace

bool ODBCConnection::SetAutoCommit(bool on)
{
    if (hdbc == SQL_NULL_HDBC || !connected) return false;
    const SQLULEN value = on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF;
    return Succeeded(SQLSetConnectAttrW(hdbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(value), 0));
}

bool ODBCConnection::Commit()
{
    if (hdbc == SQL_NULL_HDBC || !connected) return false;
    return Succeeded(SQLEndTran(SQL_HANDLE_DBC, hdbc, SQL_COMMIT));
}

bool ODBCConnection::Rollback()
{
    if (hdbc == SQL_NULL_HDBC || !connected) return false;
    return Succeeded(SQLEndTran(SQL_HANDLE_DBC, hdbc, SQL_ROLLBACK));
}
