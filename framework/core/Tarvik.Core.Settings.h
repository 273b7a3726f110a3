#pragma once
// Settings of the framework core that have defaults of ours: the salt of the row hashes, the
// rounds of the password digests, the constants of the configuration scrambler and the system-log
// socket. Everything that needs one of them reads it from here, so that a deployment can override
// them in one place.

#include <QString>

#include <cstdint>

namespace Tarvik {

struct TCoreSettings {
    // Appended to the text of every access-control row before its MD5 is taken. Rows hashed with
    // one salt only verify with the same salt.
    QString PrivateSalt = QStringLiteral("k7#Qv2!tRw9@zL4m");
    // PBKDF2 rounds of a new password digest; a stored digest keeps the count it was made with.
    int PasswordIterations = 600000;
    // Running key of the configuration scrambler: its start value and the step
    // key := (key + byte) * Multiplier + Addend (mod 2^16). A file scrambled with one set of
    // values reads back only with the same set.
    uint16_t ScramblerInitialKey = 47921;
    uint16_t ScramblerMultiplier = 52845;
    uint16_t ScramblerAddend = 22719;
    // Datagram socket of the local system log, where the event-log entries go.
    QString EventLogSocket = QStringLiteral("/dev/log");
};

// The settings in force (a copy; safe from any thread).
TCoreSettings CoreSettings();
// Replaces the settings in force, e.g. with values read from the configuration at start-up.
void SetCoreSettings(const TCoreSettings &settings);

} // namespace Tarvik
