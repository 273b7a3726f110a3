#pragma once
// The maker's REST server: one host (a product setting) for production and tests, port 2001.

#include "Tarvik.Config.Interfaces.h"

class TXDataConfig : public Tarvik::IXDataConfig {
public:
    QString ProdServer() const override;
    int ProdPort() const override { return 2001; }
    QString TestServer() const override;
    int TestPort() const override { return 2001; }
};
