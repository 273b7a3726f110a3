/*
 * Reads the host from ProductSettings on each call, so a changed setting applies from the next
 * one.
 */
#include "uXDataConfig.h"

#include "uProductSettings.h"

QString TXDataConfig::ProdServer() const { return ProductSettings().RestServerHost; }

QString TXDataConfig::TestServer() const { return ProductSettings().RestServerHost; }
