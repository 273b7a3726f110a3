/*
 * Supplies the configuration values that are not literals, reading the product settings, the
 * version function and the core settings on each call.
 */
#include "uApplicationConfig.h"

#include "Tarvik.Core.Settings.h"
#include "UFuncoes.h"
#include "uProductSettings.h"

QString TApplicationConfig::SistemaDescricao() const { return ProductSettings().SistemaDescricao; }

QString TApplicationConfig::SistemaVersao() const { return TFuncoesVersao::VersaoSistema(); }

QString TApplicationConfig::ChavePrivada() const { return Tarvik::CoreSettings().PrivateSalt; }
