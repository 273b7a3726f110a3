#pragma once
// A sequence (Firebird generator) by name.

#include <QString>

class TSequence {
public:
    explicit TSequence(const QString &_SequenceName) : FName(_SequenceName) {}

    const QString &Name() const { return FName; }

private:
    QString FName;
};
