#pragma once
// The utility service: lets a client check that the back end answers and learn the address from
// which the back end sees it. No token, no database.

#include <QString>

namespace Tarvik {

class IXUtilService {
public:
    virtual ~IXUtilService() = default;
    virtual QString Ping() = 0;
    virtual QString Ip() = 0;
};

class TUtilService : public IXUtilService {
public:
    // "Pong".
    QString Ping() override;
    // The remote address of the current request's connection; forwarding headers are not read.
    QString Ip() override;
};

} // namespace Tarvik
