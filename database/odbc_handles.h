// Owning wrapper for an ODBC handle: freed (and a connection disconnected)
// when it goes out of scope.
#pragma once

#include "database/odbc_api.h"

#include <utility>

namespace torvane {

class OdbcHandle {
  public:
    OdbcHandle() = default;
    OdbcHandle(SQLSMALLINT type, SQLHANDLE parent) : type_(type) {
        if (!SQL_SUCCEEDED(SQLAllocHandle(type, parent, &handle_))) handle_ = SQL_NULL_HANDLE;
    }
    OdbcHandle(const OdbcHandle&) = delete;
    OdbcHandle& operator=(const OdbcHandle&) = delete;
    OdbcHandle(OdbcHandle&& other) noexcept { swap(other); }
    OdbcHandle& operator=(OdbcHandle&& other) noexcept {
        OdbcHandle(std::move(other)).swap(*this);
        return *this;
    }
    ~OdbcHandle() {
        if (handle_ == SQL_NULL_HANDLE) return;
        if (type_ == SQL_HANDLE_DBC && connected_) SQLDisconnect(handle_);
        SQLFreeHandle(type_, handle_);
    }

    SQLHANDLE get() const { return handle_; }
    SQLSMALLINT type() const { return type_; }
    explicit operator bool() const { return handle_ != SQL_NULL_HANDLE; }
    // A connection handle marked connected is disconnected before it is freed.
    void setConnected() { connected_ = true; }

  private:
    void swap(OdbcHandle& o) noexcept {
        std::swap(type_, o.type_);
        std::swap(handle_, o.handle_);
        std::swap(connected_, o.connected_);
    }
    SQLSMALLINT type_ = 0;
    SQLHANDLE handle_ = SQL_NULL_HANDLE;
    bool connected_ = false;
};

}  // namespace torvane
