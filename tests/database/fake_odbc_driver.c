/* A stand-in ODBC driver for tests of the ODBC engine through the real driver
 * manager. It connects to nothing. A command text that starts with a five-
 * character SQLSTATE fails with that state ("HYT00 ..." fails as a time-out);
 * a connection string holding FAIL=yes fails to connect, and the diagnostic
 * repeats the whole connection string, password included, as some drivers do.
 * The server "untrusted" presents a certificate nobody vouches for: reaching
 * it fails as a certificate check fails, unless the string trusts it. The
 * command "HY000 connection string" fails with the connection string the
 * driver was given, followed by the FreeTDS configuration that FREETDSCONF
 * named at connect time, so a test sees what reached the driver. Registered
 * as FreeTDS, the server "untrusted" fails FreeTDS's way when the
 * configuration asks for its certificate to be checked, and refuses the
 * log-in of any user when it is not. A command that
 * ends in "after the time-out" first runs for the statement's query time-out,
 * as a statement does that its server cancels at the limit. */
#include <sql.h>
#include <sqlext.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

typedef struct {
    SQLSMALLINT type;
    int hasDiagnostic;
    char state[6];
    char message[1024];
    const void* parent;
    char connection[1024]; /* of a connection handle */
    SQLULEN queryTimeout;  /* of a statement handle */
} Handle;

static void narrow(const SQLWCHAR* in, SQLINTEGER length, char* out, size_t size) {
    size_t i = 0;
    for (; in && (length == SQL_NTS ? in[i] != 0 : (SQLINTEGER)i < length) && i + 1 < size; ++i)
        out[i] = in[i] < 0x80 ? (char)in[i] : '?';
    out[i] = 0;
}

static SQLRETURN fail(Handle* h, const char* state, const char* what, const char* text) {
    h->hasDiagnostic = 1;
    memcpy(h->state, state, 5);
    h->state[5] = 0;
    strcpy(h->message, "[Fake]");
    strncat(h->message, what, sizeof h->message - strlen(h->message) - 1);
    strncat(h->message, text, sizeof h->message - strlen(h->message) - 1);
    return SQL_ERROR;
}

SQLRETURN SQL_API SQLAllocHandle(SQLSMALLINT type, SQLHANDLE input, SQLHANDLE* output) {
    Handle* h = calloc(1, sizeof(Handle));
    if (!h) return SQL_ERROR;
    h->type = type;
    h->parent = input;
    *output = h;
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLFreeHandle(SQLSMALLINT type, SQLHANDLE handle) {
    free(handle);
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLFreeStmt(SQLHSTMT statement, SQLUSMALLINT option) {
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLSetEnvAttr(SQLHENV env, SQLINTEGER attribute, SQLPOINTER value,
                                SQLINTEGER length) {
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLSetConnectAttr(SQLHDBC dbc, SQLINTEGER attribute, SQLPOINTER value,
                                    SQLINTEGER length) {
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLSetStmtAttr(SQLHSTMT statement, SQLINTEGER attribute, SQLPOINTER value,
                                 SQLINTEGER length) {
    if (attribute == SQL_ATTR_QUERY_TIMEOUT) ((Handle*)statement)->queryTimeout = (SQLULEN)value;
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLDriverConnectW(SQLHDBC dbc, SQLHWND window, SQLWCHAR* in, SQLSMALLINT inLength,
                                    SQLWCHAR* out, SQLSMALLINT outMax, SQLSMALLINT* outLength,
                                    SQLUSMALLINT completion) {
    char text[1024];
    narrow(in, inLength, text, sizeof text);
    if (outLength) *outLength = 0;
    char configuration[512] = "";
    const char* named = getenv("FREETDSCONF");
    FILE* file = named ? fopen(named, "r") : NULL;
    if (file) {
        configuration[fread(configuration, 1, sizeof configuration - 1, file)] = 0;
        fclose(file);
    }
    if (strstr(text, "FAIL=yes")) return fail(dbc, "28000", "Login failed for ", text);
    if (strstr(configuration, "host = untrusted\n"))
        return fail(dbc, "08001", "Adaptive Server connection failed", "");
    if (strstr(text, "SERVER=untrusted;") && strstr(text, "Encryption=require;"))
        return fail(dbc, "28000", "Login failed for user ", "'torvane-certificate-probe'.");
    if (strstr(text, "SERVER=untrusted;") && !strstr(text, "TrustServerCertificate=yes;"))
        return fail(dbc, "08001",
                    "SSL Provider: [error:0A000086:SSL routines::certificate verify "
                    "failed:self-signed certificate] reaching ",
                    text);
    Handle* h = dbc;
    strcpy(h->connection, text);
    if (named) {
        strncat(h->connection, " FREETDSCONF:", sizeof h->connection - strlen(h->connection) - 1);
        strncat(h->connection, configuration, sizeof h->connection - strlen(h->connection) - 1);
    }
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLDisconnect(SQLHDBC dbc) {
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLExecDirectW(SQLHSTMT statement, SQLWCHAR* command, SQLINTEGER length) {
    char text[1024];
    narrow(command, length, text, sizeof text);
    if (strlen(text) < 5) return fail(statement, "HY000", "Command too short: ", text);
    if (strcmp(text, "HY000 connection string") == 0)
        return fail(statement, "HY000", "Connected with ",
                    ((const Handle*)((const Handle*)statement)->parent)->connection);
    const char* late = "after the time-out";
    if (strlen(text) > strlen(late) && strcmp(text + strlen(text) - strlen(late), late) == 0)
        sleep((unsigned)((Handle*)statement)->queryTimeout);
    char state[6];
    memcpy(state, text, 5);
    state[5] = 0;
    return fail(statement, state, "Failure for ", text);
}

SQLRETURN SQL_API SQLGetDiagRecW(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT record,
                                 SQLWCHAR* state, SQLINTEGER* native, SQLWCHAR* message,
                                 SQLSMALLINT max, SQLSMALLINT* length) {
    const Handle* h = handle;
    if (!h || record != 1 || !h->hasDiagnostic) return SQL_NO_DATA;
    for (int i = 0; i < 6; ++i) state[i] = (SQLWCHAR)h->state[i];
    int n = (int)strlen(h->message);
    if (length) *length = (SQLSMALLINT)n;
    if (native) *native = 0;
    if (n > max - 1) n = max - 1;
    for (int i = 0; i < n; ++i) message[i] = (SQLWCHAR)(unsigned char)h->message[i];
    if (max > 0) message[n] = 0;
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLGetDiagFieldW(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT record,
                                   SQLSMALLINT field, SQLPOINTER info, SQLSMALLINT max,
                                   SQLSMALLINT* length) {
    const Handle* h = handle;
    if (record == 0 && field == SQL_DIAG_NUMBER) {
        *(SQLINTEGER*)info = h && h->hasDiagnostic ? 1 : 0;
        return SQL_SUCCESS;
    }
    return SQL_NO_DATA;
}

SQLRETURN SQL_API SQLGetInfo(SQLHDBC dbc, SQLUSMALLINT type, SQLPOINTER value, SQLSMALLINT max,
                             SQLSMALLINT* length) {
    if (type != SQL_DRIVER_ODBC_VER || max < 6) return SQL_ERROR;
    strcpy(value, "03.00");
    if (length) *length = 5;
    return SQL_SUCCESS;
}
