#pragma once
// States of an operating-system service, as the database-server check reads them.

class TFuncoesServico {
public:
    enum TStatusServico { ssParado, ssIniciado, ssNaoExistente };
};
