#pragma once
// What a migration run reports to its one callback: the start, progress lines of the migrations,
// the finish, or the error that stopped it. Receivers tell the kinds apart by class.

#include "Tarvik.Exceptions.h"

#include <QString>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>

class IMigrateMessage {
public:
    virtual ~IMigrateMessage() = default;
    virtual QString getMessage() const = 0;
    virtual int32_t getVersion() const = 0;
    // The error of an error message, none for the other kinds.
    virtual const Tarvik::Exception *getError() const = 0;
};

using IMigrateMessagePtr = std::shared_ptr<IMigrateMessage>;
using TProcNotify = std::function<void(const IMigrateMessagePtr &)>;

class TMessageStart : public IMigrateMessage {
public:
    QString getMessage() const override { return QString(); }
    int32_t getVersion() const override { return -1; }
    const Tarvik::Exception *getError() const override { return nullptr; }
};

class TMessageFinish : public IMigrateMessage {
public:
    QString getMessage() const override { return QString(); }
    int32_t getVersion() const override { return -1; }
    const Tarvik::Exception *getError() const override { return nullptr; }
};

class TMessageLog : public IMigrateMessage {
public:
    TMessageLog(int32_t _Version, const QString &_Msg) : FVersion(_Version), FMsg(_Msg) {}
    QString getMessage() const override { return FMsg; }
    int32_t getVersion() const override { return FVersion; }
    const Tarvik::Exception *getError() const override { return nullptr; }

private:
    int32_t FVersion;
    QString FMsg;
};

class TMessageError : public IMigrateMessage {
public:
    // Keeps the error alive for as long as the message lives. An error that is not one of ours
    // is carried as a Tarvik::Exception with its text.
    TMessageError(int32_t _Version, std::exception_ptr _Error);

    QString getMessage() const override { return FError ? FError->Message() : QString(); }
    int32_t getVersion() const override { return FVersion; }
    const Tarvik::Exception *getError() const override { return FError; }

private:
    int32_t FVersion;
    std::exception_ptr FHolder;
    const Tarvik::Exception *FError = nullptr;
};
