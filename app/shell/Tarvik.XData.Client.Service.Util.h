#pragma once
// The central server's utility service (/util/UtilService/...): its Ping, and the public address
// from which it sees this workstation.

#include "Tarvik.XData.Client.Service.h"

class TXUtilService {
public:
    static const TXDataContrato Contrato;

    // On a new thread: the address to ACallback, a failure as text to AErrorCallback.
    static void IpExterno(const std::function<void(const QString &)> &ACallback,
                          const std::function<void(const QString &)> &AErrorCallback);
    static void IpExterno(const std::function<void(const QString &)> &ACallback);
    // The Ping's answer on the calling thread; empty on any failure (the XData monitor's probe).
    static QString PingSincrono();
};
