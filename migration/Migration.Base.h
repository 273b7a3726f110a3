#pragma once
// TMigration: the base of every numbered migration. A migration declares its version once
// (VersionAttribute), runs every statement through Execute and reports progress with Notify.
//
//     class TMigration_07 : public TMigration {
//     public:
//         std::optional<MigrationVersion> VersionAttribute() const override { return MigrationVersion(7); }
//         void Up() override;
//         void Down() override {}
//     };

#include "Migration.Messages.h"

#include <cstdint>
#include <optional>

class TExecute;

// The version a migration class stands for.
class MigrationVersion {
public:
    constexpr explicit MigrationVersion(int32_t _VersionNumber) : FVersion(_VersionNumber) {}
    constexpr int32_t Version() const { return FVersion; }

private:
    int32_t FVersion;
};

class TMigration {
public:
    TMigration() = default;
    virtual ~TMigration() = default;
    TMigration(const TMigration &) = delete;
    TMigration &operator=(const TMigration &) = delete;

    // The class's version; none for a class that declares none (it is never registered).
    virtual std::optional<MigrationVersion> VersionAttribute() const { return std::nullopt; }

    // The executor the engine hands over; not owned. None raises.
    void initExecute(TExecute *_Execute);
    // Sets the progress callback; the first one set stays.
    void initNotify(TProcNotify _Proc);

    virtual void Up() = 0;
    virtual void Down() = 0;

protected:
    // Passes the message to the callback, or drops it when there is none.
    void Notify(const IMigrateMessagePtr &_Message);

    TExecute *Execute = nullptr;

private:
    TProcNotify FNotify;
};
