#pragma once
// Base of every exception the system raises: a message as QString, what() in UTF-8,
// and the class name that the exception handler and the log record.

#include <QByteArray>
#include <QString>
#include <exception>

namespace Tarvik {

class Exception : public std::exception {
public:
    Exception() = default;
    explicit Exception(const QString &message) : FMessage(message), FUtf8(message.toUtf8()) {}
    ~Exception() override = default;

    const QString &Message() const { return FMessage; }
    const char *what() const noexcept override { return FUtf8.constData(); }
    virtual QString ClassName() const { return QStringLiteral("Exception"); }

protected:
    void SetMessage(const QString &message)
    {
        FMessage = message;
        FUtf8 = message.toUtf8();
    }

private:
    QString FMessage;
    QByteArray FUtf8;
};

// The message of any exception: Message() of the system's own, what() (UTF-8) of the others.
inline QString ExceptionMessage(const std::exception &e)
{
    if (const auto *own = dynamic_cast<const Exception *>(&e))
        return own->Message();
    return QString::fromUtf8(e.what());
}

} // namespace Tarvik

// Declares an exception class that adds nothing to its base but its name.
#define TARVIK_EXCEPTION(Name, Base)                                                  \
    class Name : public Base {                                                        \
    public:                                                                           \
        using Base::Base;                                                             \
        QString ClassName() const override { return QStringLiteral(#Name); }          \
    };

namespace Tarvik {

// Framework failures in general (reflection, registration, tenant operations).
TARVIK_EXCEPTION(ETarvikCoreException, Exception)
// Business rules refused by the framework or the application.
TARVIK_EXCEPTION(EBusinessException, Exception)

} // namespace Tarvik
