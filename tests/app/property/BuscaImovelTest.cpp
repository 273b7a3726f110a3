// The property search list on a copy of the shared fixture: one row per property code (its latest
// version), the situation and its style, the owner's document laid out by the owner's type, the
// order by inscription and the columns checked against the database.

#include "KlvCadastroTest.h"

#include "Entidades.Klv.h"
#include "Tarvik.UI.FormManager.h"
#include "UFBuscaImovel.h"
#include "uDMControles.h"
#include "uPropertyFormsRegistrar.h"
#include "uPropertyRegistrar.h"
#include "uTaxpayerRegistrar.h"

using namespace Tarvik;

namespace {

// A version of a property at the fixture's street 1, district 1.
QString BuscaImovelInsert(int AId, int ACodigo, int ASequencial, const char *AComando, int ASetor, int AQuadra,
                          int ALote, const char *ATipo, const char *ANome, const char *ADocumento)
{
    return QStringLiteral(
               "INSERT INTO TB_IMOVEL (ID, CODIGO, SEQUENCIAL, COMANDO, DATA, USUARIO, INSCRICAO_DISTRITO, "
               "INSCRICAO_SETOR, INSCRICAO_QUADRA, INSCRICAO_LOTE, INSCRICAO_UNIDADE, ID_FATOR_LOCALIZACAO, "
               "LOGRADOURO_ID, LOGRADOURO_ID_BAIRRO, LOGRADOURO_NUMERO, CORRESPONDENCIA_ID, CORRESPONDENCIA_ID_BAIRRO, "
               "PROPRIETARIO_TIPO, PROPRIETARIO_NOME, PROPRIETARIO_CPF_CNPJ, SU_CALCAMENTO, SU_ILUMINACAO, SU_LIMPEZA, "
               "SU_AGUA, SU_COLETA_LIXO, SU_ESGOTO, SU_SARJETA, SU_GALERIA_PLUVIAL, SU_TELEFONE, SU_FOSSA, SU_POCO, "
               "GLEBA) VALUES (%1, %2, %3, '%4', TIMESTAMP '2024-06-01 10:00:00', 'admin', 1, %5, %6, %7, 0, 1, 1, 1, "
               "'7', 1, 1, '%8', '%9', %10, 'S', 'S', 'S', 'S', 'S', 'S', 'S', 'N', 'S', 'N', 'N', 'N')")
        .arg(AId)
        .arg(ACodigo)
        .arg(ASequencial)
        .arg(QLatin1String(AComando))
        .arg(ASetor)
        .arg(AQuadra)
        .arg(ALote)
        .arg(QLatin1String(ATipo), QString::fromUtf8(ANome),
             ADocumento ? QStringLiteral("'%1'").arg(QLatin1String(ADocumento)) : QStringLiteral("NULL"));
}

} // namespace

class BuscaImovelTest : public KlvCadastroTest {
protected:
    void SetUp() override
    {
        KlvCadastroTest::SetUp();
        Preparar([] {
            RegisterTaxpayerClasses();
            RegisterPropertyClasses();
            RegisterPropertyForms();
        });
    }
};

TEST_F(BuscaImovelTest, ListsTheLatestVersionOfEachPropertyWithItsSituationDocumentAndOrder)
{
    // 1002 cancelled in a second version; 1003 of a legal person in block 2 (before 1002's 1.2.4);
    // 1004 with a blank document; 1005 of another owner type.
    Executar(BuscaImovelInsert(10, 1002, 2, "C", 2, 4, 18, "F", "MARIA DA SILVA", "52998224725"));
    Executar(BuscaImovelInsert(11, 1003, 1, "I", 1, 2, 1, "J", "PADARIA BOM PÃO LTDA", "11222333000181"));
    Executar(BuscaImovelInsert(12, 1004, 1, "I", 1, 3, 1, "F", "JOSÉ SEM DOCUMENTO", "   "));
    Executar(BuscaImovelInsert(13, 1005, 1, "I", 1, 20, 1, "E", "ESTRANGEIRO", "12345678901"));

    auto form = Abrir<TFBuscaImovel, TImovel>({}, TModo(modoSomenteBusca | pnlGrid));
    EXPECT_EQ(form->Titulo(), QStringLiteral("Busca de Imóveis"));
    EXPECT_EQ(Coluna(*form, QStringLiteral("viewCODIGO")), (QStringList{"1003", "1004", "1001", "1005", "1002"}));
    EXPECT_EQ(Coluna(*form, QStringLiteral("viewSTATUS_DESCRICAO")),
              (QStringList{"ATIVO", "ATIVO", "ATIVO", "ATIVO", "CANCELADO"}));
    EXPECT_EQ(Coluna(*form, QStringLiteral("viewPROPRIETARIO_CPF_CNPJ")),
              (QStringList{"11.222.333/0001-81", "", "529.982.247-25", "", "529.982.247-25"}));
    EXPECT_EQ(Coluna(*form, QStringLiteral("viewLOCALIZACAO_CARTOGRAFICA")).at(0),
              QStringLiteral("0001.0001.0002.0001.0000"));
    EXPECT_EQ(Coluna(*form, QStringLiteral("viewLOGRADOURO")).at(0), QStringLiteral("RUA CHILE"));
    EXPECT_EQ(Coluna(*form, QStringLiteral("viewBAIRRO")).at(0), QStringLiteral("CENTRO"));
    EXPECT_EQ(Coluna(*form, QStringLiteral("viewCIDADE")).at(0), QStringLiteral("SALVADOR"));
    EXPECT_EQ(Coluna(*form, QStringLiteral("viewUF")).at(0), QStringLiteral("BA"));

    // Visible columns in their order; the document, the inscription parts and the exemption hidden.
    QStringList visiveis;
    for (int i = 0; i < form->view->ColumnCount(); ++i)
        if (form->view->Column(i).Visible)
            visiveis << form->view->Column(i).Caption;
    EXPECT_EQ(visiveis, (QStringList{"SITUAÇÃO", "INSCRIÇÃO", "LOCALIZAÇÃO CARTOGRÁFICA", "TIPO", "NOME DO PROPRIETÁRIO",
                                     "USUÁRIO", "ÚLTIMA MODIFICAÇÃO", "LOGRADOURO", "NÚMERO", "BAIRRO", "CIDADE", "UF"}));

    // The situation cell's style follows the command.
    const int situacao = form->view->ColumnByName(QStringLiteral("viewSTATUS_DESCRICAO"));
    const TGridStyle &cancelado = dmControles().Style(QStringLiteral("stDocumentoCancelado"));
    const TGridStyle &emitido = dmControles().Style(QStringLiteral("stDocumentoEmitido"));
    const auto cor = [&](int ALinha, int APapel) { return form->grid->Model()->index(ALinha, situacao).data(APapel); };
    // Red ground for the cancelled version, green for the others.
    EXPECT_EQ(cor(4, Qt::BackgroundRole).value<QColor>(), cancelado.Color);
    EXPECT_EQ(cor(0, Qt::BackgroundRole).value<QColor>(), emitido.Color);
    EXPECT_NE(cancelado.Color, emitido.Color);
    Fotografar(*form, QStringLiteral("BuscaImovel"));

    EXPECT_EQ(TFormManager::VerificarCadastro(QStringLiteral("TFBuscaImovel"), Connection()), QStringList());
}
