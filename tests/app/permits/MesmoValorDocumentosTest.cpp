// One amount everywhere for the business permit, the occupancy permit and the ITBI: over a table
// of bases that give half cents (0,005 steps around 100,10, 200,29, 9.999,75 and lines of 0,00),
// each document is typed into its form with the keys and saved with its button, then emitted;
// every fee line and the total the form shows are the values stored in the record and in its DAM,
// printed on the PDF and carried by the bar code read back from the printed page.

#include "KlvCadastroTest.h"
#include "TestPdfLido.h"

#include "DataService.Alvara.h"
#include "DataService.Habite.h"
#include "DataService.Itbi.h"
#include "Entidades.Klv.h"
#include "Tarvik.Core.Guard.h"
#include "Tarvik.UI.ReportPreview.h"
#include "UDMDocumentos.h"
#include "UEditoresLetras.h"
#include "UFCadAlvara.h"
#include "UFCadHabite.h"
#include "UFCadITBI.h"
#include "UFuncoesCodigoBarra.h"
#include "uCollectionFormsRegistrar.h"
#include "uCollectionRegistrar.h"
#include "uPermitsFormsRegistrar.h"
#include "uPermitsRegistrar.h"
#include "uTaxpayerFormsRegistrar.h"
#include "uTaxpayerRegistrar.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <map>

using namespace Tarvik;

namespace {

// What the user types, then what each line and the total must be everywhere.
struct TCasoMesmoValor {
    const char *Base;        // the permit's base, the occupancy permit's area, the ITBI's value
    const char *Referencia;  // the rate of the line the user adds ("I"); empty: none
    std::map<QString, QString> Linhas; // description -> value, as "#,0.00"
    const char *Total;
};

// The keys of a user into an editor: what it held selected and replaced.
void MesmoValorDigitar(QWidget *AEditor, const QString &ATexto)
{
    AEditor->setFocus();
    if (auto *linha = qobject_cast<QLineEdit *>(AEditor))
        linha->selectAll();
    QTest::keyClicks(AEditor, ATexto);
}

QString MesmoValorTexto(double AValor) { return FormatFloat(QStringLiteral("#,0.00"), AValor); }

class MesmoValorDocumentosTest : public KlvCadastroTest {
protected:
    void SetUp() override
    {
        KlvCadastroTest::SetUp();
        Preparar([] {
            RegisterCollectionClasses();
            RegisterTaxpayerClasses();
            RegisterPermitsClasses();
            RegisterCollectionForms();
            RegisterTaxpayerForms();
            RegisterPermitsForms();
        });
        CriarDmDocumentos(Connection(), [] { return TImagensDocumento(); });
        FGanchoAnterior = TReportPreview::SetShowHook(
            [this](TReportPreview *APreview) { Previas.push_back(std::shared_ptr<TReportPreview>(APreview)); });
        // What reaches the program's exception handler while the user types (an error box there).
        FTratadorAnterior = SetExceptionHandler([this](std::exception_ptr AErro) {
            try {
                std::rethrow_exception(AErro);
            } catch (const std::exception &e) {
                Erros << QString::fromUtf8(e.what());
            }
        });
        // The licence fee of 2 % without ceiling, the office fee at 30,00 and a revenue for the user's lines.
        Executar(QStringLiteral("INSERT INTO TB_RECEITA (ID_RECEITA, CODIGO, DESCRICAO, VALOR, VALOR_TIPO, POSSUI_TETO, "
                                "ID_CONVENIO) VALUES (8, '11210200', 'TAXA DE LICENÇA DE LOCALIZAÇÃO', 2, 'I', 'N', 1)"));
        Executar(QStringLiteral("UPDATE TB_RECEITA SET VALOR = 30, DESCRICAO = 'TAXA DE EXPEDIENTE' WHERE ID_RECEITA = 7"));
        Executar(QStringLiteral("INSERT INTO TB_RECEITA (ID_RECEITA, CODIGO, DESCRICAO, VALOR, VALOR_TIPO, POSSUI_TETO, "
                                "ID_CONVENIO) VALUES (11, '11210900', 'TAXA DE VIGILÂNCIA SANITÁRIA', 0, 'I', 'N', 1)"));
        Executar(QStringLiteral("INSERT INTO TB_RECEITA (ID_RECEITA, CODIGO, DESCRICAO, VALOR, VALOR_TIPO, POSSUI_TETO, "
                                "ID_CONVENIO) VALUES (9, '11210300', 'TAXA DE HABITE-SE', 0.05, 'V', 'N', 1)"));
        Executar(QStringLiteral("INSERT INTO TB_RECEITA (ID_RECEITA, CODIGO, DESCRICAO, VALOR, VALOR_TIPO, POSSUI_TETO, "
                                "ID_CONVENIO) VALUES (12, '11120800', 'ITBI', 2, 'I', 'N', 1)"));
        Executar(QStringLiteral("UPDATE TB_PARAMETROS SET ID_RECEITA_TLL = 8, ID_RECEITA_HABITE = 9, "
                                "HABITE_COBRAR_TX_EXPEDIENTE = 'S', ID_RECEITA_ITBI = 12"));
        Executar(QStringLiteral("DELETE FROM TB_NATUREZA_ITBI"));
        Executar(QStringLiteral("INSERT INTO TB_NATUREZA_ITBI (CODIGO, DESCRICAO, PERMITIR_TRANSMITENTE, "
                                "FRACAO_SOBRE_VALOR_VENAL) VALUES ('01', 'COMPRA E VENDA', 'S', 100)"));
        Executar(QStringLiteral("UPDATE OR INSERT INTO TB_CARTORIO (ID_CARTORIO, NOME) VALUES (1, '1º OFÍCIO DE REGISTRO DE IMÓVEIS')"));
    }
    void TearDown() override
    {
        Previas.clear();
        SetExceptionHandler(FTratadorAnterior);
        TReportPreview::SetShowHook(FGanchoAnterior);
        LiberarDmDocumentos();
        KlvCadastroTest::TearDown();
    }

    // The user's line of the table: revenue 11 by percentage, the rate typed.
    template <class F>
    void AdicionarLinhaUsuario(F &AForm, QPushButton *AInserir, QPushButton *AConfirmar, const QString &AReferencia)
    {
        AInserir->click();
        MesmoValorDigitar(AForm.gbImpostos->ed_imposto, QStringLiteral("11"));
        MesmoValorDigitar(AForm.gbImpostos->ed_tipo, QStringLiteral("I"));
        ASSERT_EQ(AForm.gbImpostos->ed_tipo->Letra(), QStringLiteral("I"));
        MesmoValorDigitar(AForm.gbImpostos->ed_aliquota, AReferencia);
        AConfirmar->click();
    }

    // Every line the form's tax grid shows (description -> value, the last column) and its total.
    static std::map<QString, QString> LinhasDoForm(QTableWidget *AGrid)
    {
        std::map<QString, QString> linhas;
        const int descricao = AGrid->columnCount() == 4 ? 0 : 1;
        for (int r = 0; r < AGrid->rowCount(); ++r)
            linhas[AGrid->item(r, descricao)->text()] = AGrid->item(r, AGrid->columnCount() - 1)->text();
        return linhas;
    }

    // The record's slots (description -> stored value) and its stored total.
    std::map<QString, QString> LinhasGravadas(const QString &ATabela, const QString &AChave, int32_t AId, QString &ATotal)
    {
        std::map<QString, QString> linhas;
        for (int n = 1; n <= 5; ++n) {
            const QVariant valor = Value(QStringLiteral("SELECT R.DESCRICAO || '|' || D.REC%1_VALOR FROM %2 D JOIN TB_RECEITA R "
                                                        "ON R.ID_RECEITA = D.REC%1_ID WHERE D.%3 = %4")
                                             .arg(n)
                                             .arg(ATabela, AChave)
                                             .arg(AId));
            if (valor.isNull())
                continue;
            const QStringList partes = valor.toString().split(QLatin1Char('|'));
            linhas[partes[0]] = MesmoValorTexto(partes[1].toDouble());
        }
        ATotal = MesmoValorTexto(
            Value(QStringLiteral("SELECT VALOR_TOTAL_RECEITAS FROM %1 WHERE %2 = %3").arg(ATabela, AChave).arg(AId)).toDouble());
        return linhas;
    }

    // The document's one DAM: its slots and total as stored, the bar code as stored; then the
    // print-out the emission showed, its text and bar codes, against them.
    void ConferirDamEImpresso(int32_t ATipoDam, int32_t AIdDocumento, const TCasoMesmoValor &ACaso)
    {
        const QString onde = QStringLiteral(" FROM TB_DAM WHERE ID_TIPO_DAM = %1 AND ID_DOCUMENTO = %2").arg(ATipoDam).arg(AIdDocumento);
        ASSERT_EQ(Value(QStringLiteral("SELECT COUNT(*)") + onde).toInt(), 1);
        std::map<QString, QString> linhasDam;
        for (int n = 1; n <= 5; ++n) {
            const QVariant valor = Value(QStringLiteral("SELECT R.DESCRICAO || '|' || D.REC%1_VALOR FROM TB_DAM D JOIN TB_RECEITA R "
                                                        "ON R.ID_RECEITA = D.REC%1_ID WHERE D.ID_TIPO_DAM = %2 AND D.ID_DOCUMENTO = %3")
                                             .arg(n)
                                             .arg(ATipoDam)
                                             .arg(AIdDocumento));
            if (!valor.isNull())
                linhasDam[valor.toString().section(QLatin1Char('|'), 0, 0)] =
                    MesmoValorTexto(valor.toString().section(QLatin1Char('|'), 1).toDouble());
        }
        EXPECT_EQ(linhasDam, ACaso.Linhas);
        EXPECT_EQ(MesmoValorTexto(Value(QStringLiteral("SELECT VALOR_TOTAL") + onde).toDouble()), QLatin1String(ACaso.Total));
        const QString codigo = Value(QStringLiteral("SELECT CODIGO_BARRAS") + onde).toString();
        const int64_t centavos = TFuncoesCodigoBarra::LerCodigoBarraFEBRABAN(codigo).ValorCentavos;
        EXPECT_EQ(MesmoValorTexto(centavos / 100.0), QLatin1String(ACaso.Total)) << codigo.toStdString();

        ASSERT_FALSE(Previas.empty());
        QTemporaryDir pasta;
        const QString pdf = pasta.filePath(QStringLiteral("documento.pdf"));
        TdmDocumentos::GravarPdf(Previas.back()->Report(), pdf);
        const TPdfLido lido = LerPdf(pdf);
        for (const auto &[descricao, valor] : ACaso.Linhas)
            EXPECT_TRUE(PdfMostraValor(lido.Texto, descricao, valor)) << qPrintable(descricao) << " " << qPrintable(valor);
        EXPECT_TRUE(PdfMostraValor(lido.Texto, QStringLiteral("TOTAL ---------->"), QLatin1String(ACaso.Total)))
            << ACaso.Total << "\n" << qPrintable(lido.Texto);
        ASSERT_FALSE(lido.CodigosBarras.isEmpty());
        for (const QString &lidoCodigo : lido.CodigosBarras)
            EXPECT_EQ(lidoCodigo, codigo);
        Previas.clear();
    }

    std::vector<std::shared_ptr<TReportPreview>> Previas;
    QStringList Erros;

private:
    TReportPreview::TShowHook FGanchoAnterior;
    TExceptionHandler FTratadorAnterior;
};

} // namespace

// TLL 2 % of the base, the office fee of 30,00 and a user line by percentage.
TEST_F(MesmoValorDocumentosTest, BusinessPermitLinesAndTotalAreOneAmountOnTheFormRecordDamPrintAndBarCode)
{
    const QString tll = QStringLiteral("TAXA DE LICENÇA DE LOCALIZAÇÃO"), taxa = QStringLiteral("TAXA DE EXPEDIENTE"),
                  usuario = QStringLiteral("TAXA DE VIGILÂNCIA SANITÁRIA");
    const TCasoMesmoValor casos[] = {
        {"100,09", "5", {{tll, "2,00"}, {taxa, "30,00"}, {usuario, "5,00"}}, "37,00"},   // 5,0045
        {"100,10", "5", {{tll, "2,00"}, {taxa, "30,00"}, {usuario, "5,00"}}, "37,00"},   // 5,005
        {"100,11", "5", {{tll, "2,00"}, {taxa, "30,00"}, {usuario, "5,00"}}, "37,00"},   // 5,0055
        {"200,29", "5", {{tll, "4,00"}, {taxa, "30,00"}, {usuario, "10,01"}}, "44,01"},  // 4,0058 and 10,0145
        {"9.999,75", "0,5", {{tll, "199,99"}, {taxa, "30,00"}, {usuario, "49,99"}}, "279,98"}, // 199,995 and 49,99875
        {"0,25", "2", {{tll, "0,00"}, {taxa, "30,00"}, {usuario, "0,00"}}, "30,00"},     // two lines of 0,005
    };
    auto form = Abrir<TFCadAlvara, TAlvara>();
    ASSERT_TRUE(form);
    form->resize(1000, 900);
    const QString cnae = Value(QStringLiteral("SELECT FIRST 1 SUBCLASSE FROM TI_CNAE WHERE SUBCLASSE IS NOT NULL ORDER BY CODIGO")).toString();
    TAlvaraService servico(std::make_shared<TGenericDAO<TAlvara>>(true, Connection(), DesktopMapping()));
    for (const TCasoMesmoValor &caso : casos) {
        SCOPED_TRACE(caso.Base);
        form->btNovo->click();
        MesmoValorDigitar(form->ed_tipo_alvara, QStringLiteral("1"));
        MesmoValorDigitar(form->ed_contribuinte, QStringLiteral("2"));
        MesmoValorDigitar(form->ed_valor_base_calculo, QString::fromUtf8(caso.Base));
        AdicionarLinhaUsuario(*form, form->gbImpostos->btAdicionar, form->gbImpostos->btOK, QString::fromUtf8(caso.Referencia));
        form->spdAdicionarCNAE->click();
        MesmoValorDigitar(form->ed_cnae, cnae);
        form->ck_cnae_principal->setChecked(true);
        form->btAdicionarCnaeOK->click();

        // "9.999,75" typed key by key passes "9." and "9.9" on the way: no error box for them.
        EXPECT_TRUE(Erros.isEmpty()) << Erros.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(LinhasDoForm(form->gbImpostos->cdsImpostos), caso.Linhas);
        EXPECT_EQ(form->gbImpostos->lb_total_impostos->text(), QLatin1String(caso.Total));
        ASSERT_TRUE(Salvar(*form).isEmpty());
        AguardarLista(*form);
        const int32_t id = Value(QStringLiteral("SELECT MAX(ID_ALVARA) FROM TB_ALVARA")).toInt();
        QString total;
        EXPECT_EQ(LinhasGravadas(QStringLiteral("TB_ALVARA"), QStringLiteral("ID_ALVARA"), id, total), caso.Linhas);
        EXPECT_EQ(total, QLatin1String(caso.Total));

        servico.EmitirAlvara(id, true, true, false);
        ConferirDamEImpresso(2, id, caso);
    }
}

// The occupancy fee of 0,05 per m² of the area and the office fee of 30,00.
TEST_F(MesmoValorDocumentosTest, OccupancyPermitLinesAndTotalAreOneAmountOnTheFormRecordDamPrintAndBarCode)
{
    const QString habite = QStringLiteral("TAXA DE HABITE-SE"), taxa = QStringLiteral("TAXA DE EXPEDIENTE");
    const TCasoMesmoValor casos[] = {
        {"100,09", "", {{habite, "5,00"}, {taxa, "30,00"}}, "35,00"},     // 5,0045
        {"100,10", "", {{habite, "5,00"}, {taxa, "30,00"}}, "35,00"},     // 5,005
        {"100,11", "", {{habite, "5,00"}, {taxa, "30,00"}}, "35,00"},     // 5,0055
        {"200,29", "", {{habite, "10,01"}, {taxa, "30,00"}}, "40,01"},    // 10,0145
        {"9.999,75", "", {{habite, "499,98"}, {taxa, "30,00"}}, "529,98"}, // 499,9875
        {"0,10", "", {{habite, "0,00"}, {taxa, "30,00"}}, "30,00"},       // 0,005
    };
    auto form = Abrir<TFCadHabite, THabite>();
    ASSERT_TRUE(form);
    form->resize(1000, 980);
    THabiteService servico(std::make_shared<TGenericDAO<THabite>>(true, Connection(), DesktopMapping()));
    for (const TCasoMesmoValor &caso : casos) {
        SCOPED_TRACE(caso.Base);
        form->btNovo->click();
        form->ed_tipo_habite->setCurrentIndex(0);
        MesmoValorDigitar(form->ed_contribuinte, QStringLiteral("2"));
        MesmoValorDigitar(form->ed_responsavel_tecnico, QStringLiteral("JOÃO ENGENHEIRO"));
        MesmoValorDigitar(form->ed_crea_numero, QStringLiteral("12345-D"));
        form->ed_crea_uf->setCurrentText(QStringLiteral("BA"));
        MesmoValorDigitar(form->ed_nome_obra, QStringLiteral("EDIFÍCIO AURORA"));
        MesmoValorDigitar(form->ed_art, QStringLiteral("ART-998"));
        MesmoValorDigitar(form->ed_qtd_unidades, QStringLiteral("4"));
        MesmoValorDigitar(form->ed_alvara, QStringLiteral("A-77"));
        form->ed_data_inicial->SetDate(QDate(2023, 1, 10));
        form->ed_data_final->clear();
        MesmoValorDigitar(form->ed_area_total, QString::fromUtf8(caso.Base));
        QTest::keyClick(form->ed_area_total, Qt::Key_Tab); // leaving the area computes the fee

        // "9.999,75" typed key by key passes "9." and "9.9" on the way: no error box for them.
        EXPECT_TRUE(Erros.isEmpty()) << Erros.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(LinhasDoForm(form->gbImpostos->cdsImpostos), caso.Linhas);
        EXPECT_EQ(form->gbImpostos->lb_total_impostos->text(), QStringLiteral("Total: ") + QLatin1String(caso.Total));
        ASSERT_TRUE(Salvar(*form).isEmpty());
        AguardarLista(*form);
        const int32_t id = Value(QStringLiteral("SELECT MAX(ID_HABITE) FROM TB_HABITE")).toInt();
        QString total;
        EXPECT_EQ(LinhasGravadas(QStringLiteral("TB_HABITE"), QStringLiteral("ID_HABITE"), id, total), caso.Linhas);
        EXPECT_EQ(total, QLatin1String(caso.Total));

        servico.EmitirHabite(id, true, true, false);
        ConferirDamEImpresso(6, id, caso);
    }
}

// The ITBI at 2 % of the transaction value and a user line by percentage.
TEST_F(MesmoValorDocumentosTest, ItbiLinesAndTotalAreOneAmountOnTheFormRecordDamPrintAndBarCode)
{
    const QString itbi = QStringLiteral("ITBI"), usuario = QStringLiteral("TAXA DE VIGILÂNCIA SANITÁRIA");
    const TCasoMesmoValor casos[] = {
        {"250,20", "2", {{itbi, "5,00"}, {usuario, "5,00"}}, "10,00"},       // 5,004
        {"250,25", "2", {{itbi, "5,00"}, {usuario, "5,00"}}, "10,00"},       // 5,005
        {"250,30", "2", {{itbi, "5,00"}, {usuario, "5,00"}}, "10,00"},       // 5,006
        {"200,29", "5", {{itbi, "4,00"}, {usuario, "10,01"}}, "14,01"},      // 4,0058 and 10,0145
        {"9.999,75", "0,5", {{itbi, "199,99"}, {usuario, "49,99"}}, "249,98"}, // 199,995 and 49,99875
        {"0,25", "2", {{itbi, "0,00"}, {usuario, "0,00"}}, "0,00"},          // lines of 0,005
    };
    auto form = Abrir<TFCadITBI, TItbi>();
    ASSERT_TRUE(form);
    form->resize(1150, 1000);
    TItbiService servico(std::make_shared<TGenericDAO<TItbi>>(true, Connection(), DesktopMapping()));
    // Each emission hands the property to its acquirer: the next one sells it back.
    QString adquirente = QStringLiteral("2");
    for (const TCasoMesmoValor &caso : casos) {
        SCOPED_TRACE(caso.Base);
        form->btNovo->click();
        MesmoValorDigitar(form->ed_natureza_transacao, QStringLiteral("01"));
        MesmoValorDigitar(form->ed_inscricao, QStringLiteral("1001"));
        MesmoValorDigitar(form->ed_adquirente, adquirente);
        adquirente = adquirente == QLatin1String("2") ? QStringLiteral("1") : QStringLiteral("2");
        form->ed_financiamento->setCurrentIndex(0);
        form->ed_tipo_instrumento->setCurrentIndex(0);
        form->ed_transmitindo_totalidade_imovel->setCurrentIndex(0);
        form->ed_houve_corretagem->setCurrentIndex(1);
        MesmoValorDigitar(form->ed_cartorio, QStringLiteral("1"));
        MesmoValorDigitar(form->ed_cartorio_matricula, QStringLiteral("M-4455"));
        MesmoValorDigitar(form->ed_valor_transacao, QString::fromUtf8(caso.Base));
        AdicionarLinhaUsuario(*form, form->gbImpostos->btAdicionar, form->gbImpostos->btOK, QString::fromUtf8(caso.Referencia));

        // "9.999,75" typed key by key passes "9." and "9.9" on the way: no error box for them.
        EXPECT_TRUE(Erros.isEmpty()) << Erros.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(LinhasDoForm(form->gbImpostos->cdsImpostos), caso.Linhas);
        EXPECT_EQ(form->gbImpostos->lb_total_impostos->text(), QStringLiteral("Total: ") + QLatin1String(caso.Total));
        const QStringList mensagens = Salvar(*form);
        ASSERT_TRUE(mensagens.isEmpty()) << mensagens.join(QLatin1Char('|')).toStdString();
        AguardarLista(*form);
        const int32_t id = Value(QStringLiteral("SELECT MAX(ID_ITBI) FROM TB_ITBI")).toInt();
        QString total;
        EXPECT_EQ(LinhasGravadas(QStringLiteral("TB_ITBI"), QStringLiteral("ID_ITBI"), id, total), caso.Linhas);
        EXPECT_EQ(total, QLatin1String(caso.Total));

        servico.EmitirITBI(id, true, true, false);
        ConferirDamEImpresso(4, id, caso);
    }
}
