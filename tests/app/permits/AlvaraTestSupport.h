#pragma once
// The permits area on a copy of the shared fixture: the collection and taxpayer services and the
// permits forms registered, plus the licence-fee revenue the permit cases need (revenue 8, "TLL",
// 2 % of the base capped at 10.000,00) named by the parameters, whose processing fee (revenue 7,
// 80,00 fixed) the fixture already charges.

#include "KlvCadastroTest.h"

#include "uCollectionFormsRegistrar.h"
#include "uCollectionRegistrar.h"
#include "uPermitsFormsRegistrar.h"
#include "uPermitsRegistrar.h"
#include "uTaxpayerFormsRegistrar.h"
#include "uTaxpayerRegistrar.h"

class AlvaraFixtureTest : public KlvCadastroTest {
protected:
    void SetUp() override
    {
        KlvCadastroTest::SetUp();
        Preparar([] {
            RegisterCollectionClasses();
            RegisterTaxpayerClasses();
            RegisterCollectionForms();
            RegisterTaxpayerForms();
            RegisterPermitsForms();
        });
        Executar(QStringLiteral("INSERT INTO TB_RECEITA (ID_RECEITA, CODIGO, DESCRICAO, VALOR, VALOR_TIPO, POSSUI_TETO, "
                                "VALOR_TETO, ID_CONVENIO) VALUES (8, '11210200', 'TAXA DE LICENÇA DE LOCALIZAÇÃO', 2, 'I', "
                                "'S', 10000, 1)"));
        Executar(QStringLiteral("UPDATE TB_PARAMETROS SET ID_RECEITA_TLL = 8"));
    }
};
