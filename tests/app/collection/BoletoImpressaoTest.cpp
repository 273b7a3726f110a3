// Boleto printing: the print record of a title, the runs over the records prepared so far (PDF
// read back with pdftotext, pdftoppm and zbarimg), the three page models, the external template,
// and the records emptied after every run.

#include "ImpressaoTestSupport.h"
#include "TestHelpers.h"

#include "BoletoLayout.h"
#include "RLBoleto.h"

#include "Tarvik.Report.Prepared.h"
#include "Tarvik.UI.ReportPreview.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Tarvik;

namespace {

// A title of bank 001 (or another bank) with its parties.
void BoletoPreencher(TRLBTitulo &titulo, TRLMoeda valor, const QString &nossoNumero, const QString &banco = QStringLiteral("001"))
{
    // Turned off so that a run in the tests does not wait for somebody to answer a dialog.
    titulo.PrintDialog = false;
    titulo.Cedente.ContaBancaria.Banco.SetCodigo(banco);
    titulo.Cedente.ContaBancaria.CodigoAgencia = QStringLiteral("1234");
    titulo.Cedente.ContaBancaria.DigitoAgencia = QStringLiteral("5");
    titulo.Cedente.ContaBancaria.NumeroConta = QStringLiteral("98765");
    titulo.Cedente.CodigoCedente = QStringLiteral("1234567");
    titulo.Cedente.DigitoCodigoCedente = QStringLiteral("0");
    titulo.Cedente.Nome = QStringLiteral("Prefeitura Municipal de Exemplo");
    titulo.Cedente.TipoInscricao = TTipoInscricao::tiPessoaJuridica;
    titulo.Cedente.NumeroCPFCGC = QStringLiteral("13927801000149");
    titulo.Cedente.Endereco.Rua = QStringLiteral("Praça da Matriz");
    titulo.Cedente.Endereco.Numero = QStringLiteral("1");
    titulo.Cedente.Endereco.Cidade = QStringLiteral("Exemplo");
    titulo.Cedente.Endereco.Estado = QStringLiteral("BA");
    // Given without its mask; the record is expected to show it as 44000-000.
    titulo.Cedente.Endereco.CEP = QStringLiteral("44000000");
    titulo.Sacado.Nome = QStringLiteral("João da Silva");
    titulo.Sacado.TipoInscricao = TTipoInscricao::tiPessoaFisica;
    titulo.Sacado.NumeroCPFCGC = QStringLiteral("12345678909");
    titulo.Sacado.Endereco.Rua = QStringLiteral("Rua das Flores");
    titulo.Sacado.Endereco.Numero = QStringLiteral("120");
    titulo.Sacado.Endereco.Complemento = QStringLiteral("casa 2");
    titulo.Sacado.Endereco.Bairro = QStringLiteral("Centro");
    titulo.Sacado.Endereco.Cidade = QStringLiteral("Exemplo");
    // Lower case on purpose: the first test expects the payer's state to come out as BA.
    titulo.Sacado.Endereco.Estado = QStringLiteral("ba");
    titulo.Sacado.Endereco.CEP = QStringLiteral("44001120");
    titulo.Carteira = QStringLiteral("18");
    titulo.NossoNumero = nossoNumero;
    // The last four digits tell the documents of one run apart: 00000000042 gives DOC-0042. A
    // shorter number, such as the 1 given to bank 104, is taken whole.
    titulo.NumeroDocumento = QStringLiteral("DOC-") + nossoNumero.right(4);
    titulo.EspecieDocumento = TEspecieDocumento::edDuplicataServico;
    titulo.AceiteDocumento = TAceiteDocumento::adNao;
    // Fixed dates, so the printed texts can be compared; day 15 cannot be mistaken for a month.
    titulo.DataDocumento = QDate(2026, 12, 1);
    titulo.DataVencimento = QDate(2027, 1, 15);
    // Amounts are whole numbers of ten-thousandths: 1500000 prints as 150,00 and 2755000 as
    // 275,50.
    titulo.ValorDocumento = valor;
    titulo.Instrucoes = QStringList{QStringLiteral("Não receber após o vencimento."), QStringLiteral("Multa de 2% após o vencimento.")};
    titulo.TextoServico = QStringLiteral("Taxa de coleta de lixo do exercício de 2027.");
    titulo.Senha = QStringLiteral("A1B2");
}

// Builds the code afresh from the title, giving the tests a value to hold against what is read
// back from the printed picture.
QString BoletoCodigo(const TRLBTitulo &titulo) { return titulo.MontarCodigoBarras()->Codigo(); }

// Counts the dotted lines drawn on a page, which on the carnet are the separators between leaves.
// Items that are not lines are passed over.
int BoletoLinhasPontilhadas(const TPreparedPage &pagina)
{
    int n = 0;
    for (const TDrawItem &item : pagina.Items)
        if (const auto *linha = std::get_if<TDrawLine>(&item))
            n += linha->Style == Qt::DotLine;
    return n;
}

// The tests work on one layout shared by all titles, where each Preparar adds a record and a run
// prints all of them. Record numbers and page counts therefore depend on the layout being empty
// when a test starts, and TearDown sees to that.
class BoletoImpressao : public ::testing::Test {
protected:
    void TearDown() override { TLayoutBoleto::Compartilhado()->Limpar(); }
    // Gives back a reference, not a share in the ownership. The layout lives only as long as
    // something holds it, so a title that does must still exist when this is used.
    TLayoutBoleto &Layout() { return *TLayoutBoleto::Compartilhado(); }
    // The PDF of a run, kept under REPORT_KEEP_DIR with its first page as PNG; its pages as
    // pictures only when asked for or kept.
    QString SalvarEGuardar(TRLBTitulo &titulo, const QString &nome, QStringList *paginas = nullptr)
    {
        const QString pdf = Pasta.filePath(nome + QStringLiteral(".pdf"));
        // EXPECT and not ASSERT, because a fatal assertion can return only from a function without
        // a result.
        EXPECT_TRUE(titulo.SalvarPDF(pdf));
        ImpressaoGuardar(pdf, nome + QStringLiteral(".pdf"));
        // Turning pages into pictures is skipped when nobody asked for them and no copies are
        // kept.
        if (!paginas && !ImpressaoGuardando())
            return pdf;
        const QString dir = Pasta.filePath(nome);
        // The folder has to exist before the pages are written into it; each run uses its own
        // name, so pictures of two runs do not mix.
        QDir().mkpath(dir);
        const QStringList imagens = ImpressaoPaginas(pdf, dir);
        // A run that gave no pictures must not be indexed; the caller then sees an empty list and
        // fails on its own page count.
        if (!imagens.isEmpty())
            ImpressaoGuardar(imagens[0], nome + QStringLiteral(".png"));
        if (paginas)
            *paginas = imagens;
        return pdf;
    }

    // Made anew for each test and removed, with its files, when the fixture goes.
    QTemporaryDir Pasta;
};

} // namespace

TEST_F(BoletoImpressao, PreparingFillsTheRecordAsTheBoletoPrintsIt)
{
    TRLBTitulo titulo;
    // The value is 123.456,7890, chosen so that the printed amount has to be rounded up to
    // 123.456,79.
    BoletoPreencher(titulo, 1234567890, QStringLiteral("00000000042"));
    titulo.ValorMoraJuros = 25000;      // 2,50
    titulo.ValorOutrosCreditos = 10000; // 1,00
    titulo.SacadorAvalista.Nome = QStringLiteral("Maria Souza");
    titulo.SacadorAvalista.TipoInscricao = TTipoInscricao::tiPessoaJuridica;
    titulo.SacadorAvalista.NumeroCPFCGC = QStringLiteral("11222333000181");
    titulo.SacadorAvalista.Endereco.EMail = QStringLiteral("maria@exemplo.com");
    titulo.Preparar();
    // Fatal, since every check below reads record 0.
    ASSERT_EQ(Layout().QtdRegistros(), 1);
    auto campo = [this](const char *nome) { return Layout().Valor(0, QString::fromUtf8(nome)).toString(); };

    // Taken from the title and not from the record, to serve as an independent source for the bar
    // code and the typed line.
    const std::unique_ptr<TRLCobCodBar> codigo = titulo.MontarCodigoBarras();
    // Pairs of field name and expected text. The amount charged is the sum of the three raw
    // values: 1234567890 + 25000 + 10000 = 1234602890, printed as 123.460,29. The payer's data is
    // put in capitals while the payee's street keeps its case. The processing date is the day of
    // the run, and amounts that were not given print as empty text, not as zero.
    const struct {
        const char *campo;
        QString esperado;
    } casos[] = {
        {"txtNumeroBanco", "001-9"},
        {"txtLocalPagamento", "PAGÁVEL EM QUALQUER BANCO ATÉ O VENCIMENTO"},
        {"txtDataVencimento", "15/01/2027"},
        {"txtDataDocumento", "01/12/2026"},
        {"txtDataProcessamento", QDate::currentDate().toString("dd/MM/yyyy")},
        {"txtNomeCedente", "PREFEITURA MUNICIPAL DE EXEMPLO"},
        {"txtNomeSacado", "JOÃO DA SILVA"},
        {"txtCpfCnpjCedente", "CNPJ: 13.927.801/0001-49"},
        {"txtCpfCnpjSacado", "CPF: 123.456.789-09"},
        {"txtcpfcnpjsacadoravalista", "CNPJ: 11.222.333/0001-81"},
        {"txtSacadorAvalista", "MARIA SOUZA"},
        {"txtEmailSacadorAvalista", "MARIA@EXEMPLO.COM"},
        {"txtEnderecoCedente", "Praça da Matriz,1"},
        {"txtCepCedente", "44000-000"},
        {"txtEnderecoSacado", "RUA DAS FLORES, 120   CASA 2"},
        {"txtCidadeSacado", "44001-120    CENTRO    EXEMPLO-BA"},
        {"txtEspecieDoc", "DS"},
        {"txtAceite", "N"},
        {"txtEspecie", "R$"},
        {"txtUsoBanco", ""},
        {"txtValorDocumento", "123.456,79"},
        {"txtMoraMulta", "2,50"},
        {"txtOutrosAcrescimos", "1,00"},
        {"txtValorCobrado", "123.460,29"},
        {"txtDesconto", ""},
        {"txtOutrasDeducoes", ""},
        {"txtQuantidade", ""},
        {"txtValorMoeda", ""},
        {"txtInstrucoes", "Não receber após o vencimento.\nMulta de 2% após o vencimento."},
        {"txtServicos", "Taxa de coleta de lixo do exercício de 2027."},
        {"txtSenha", "A1B2"},
        {"CodigoBarra", codigo->Codigo()},
    };
    for (const auto &caso : casos)
        EXPECT_EQ(campo(caso.campo), caso.esperado) << caso.campo;
    // The bar code of a boleto has 44 digits by the banking standard.
    EXPECT_EQ(campo("CodigoBarra").size(), 44);
    EXPECT_EQ(campo("txtNossoNumero"), campo("txtCodigoBaixa"));
    EXPECT_FALSE(campo("txtNossoNumero").isEmpty());
    // The typed line depends on how long the bank's number is, so the code object is told the
    // printed length before it builds the line to compare.
    codigo->SetTamanhoNossoNumero(campo("txtNossoNumero").size());
    EXPECT_EQ(campo("txtLinhaDigitavel"), codigo->MontarLinhaDigitavel());
    // Asks only that some picture was stored for the bank; its content is not compared.
    EXPECT_FALSE(Layout().Valor(0, QStringLiteral("imgLogoBanco")).toByteArray().isEmpty());

    // Without mora or other credits there is no amount charged.
    TRLBTitulo simples;
    // Goes to the same shared layout as the first title, hence record 1 in the checks that follow.
    BoletoPreencher(simples, 1000000, QStringLiteral("00000000043"));
    simples.Preparar();
    EXPECT_EQ(Layout().Valor(1, QStringLiteral("txtValorCobrado")).toString(), QString());
    EXPECT_EQ(Layout().Valor(1, QStringLiteral("txtMoraMulta")).toString(), QString());
    EXPECT_EQ(Layout().Valor(1, QStringLiteral("txtValorDocumento")).toString(), QStringLiteral("100,00"));
    // Without a guarantor its number prints empty, not as a bare mask.
    EXPECT_EQ(Layout().Valor(1, QStringLiteral("txtcpfcnpjsacadoravalista")).toString(), QString());

    // A bank without rules: refused, nothing added.
    TRLBTitulo outro;
    BoletoPreencher(outro, 1000000, QStringLiteral("1"), QStringLiteral("104"));
    EXPECT_EQ(messageOf<ERLBoleto>([&] { outro.Preparar(); }), QStringLiteral("Os boletos para o banco 104 não estão disponíveis"));
    // The two titles prepared above are still there and the refused one left no trace.
    EXPECT_EQ(Layout().QtdRegistros(), 2);
}

TEST_F(BoletoImpressao, TwoPreparedTitlesGoToOnePdfAndTheRecordsAreEmptiedAfterwards)
{
    TRLBTitulo primeiro, segundo;
    BoletoPreencher(primeiro, 1500000, QStringLiteral("00000000101"));
    BoletoPreencher(segundo, 2755000, QStringLiteral("00000000102"));
    // Set on both titles, so the receipt is expected on both pages.
    primeiro.ImpCompEntrega = true;
    segundo.ImpCompEntrega = true;
    // The order of preparation is the order of the pages, which the bar codes below confirm.
    primeiro.Preparar();
    segundo.Preparar();
    QStringList paginas;
    // The run is asked of the second title alone, yet it prints the first one too: a run covers
    // every record in the layout, not just that of its own title.
    const QString pdf = SalvarEGuardar(segundo, QStringLiteral("boleto-normal"), &paginas);
    EXPECT_EQ(Layout().QtdRegistros(), 0);
    ASSERT_EQ(paginas.size(), 2);
    // i25 is Interleaved 2 of 5, the symbology of the boleto. Comparing whole lists also shows
    // that the page holds exactly one such code.
    EXPECT_EQ(ImpressaoCodigosLidos(paginas[0], QStringLiteral("i25")), QStringList{BoletoCodigo(primeiro)});
    EXPECT_EQ(ImpressaoCodigosLidos(paginas[1], QStringLiteral("i25")), QStringList{BoletoCodigo(segundo)});

    const QString texto = ImpressaoTextoPdf(pdf);
    // Each text must occur at least twice in the document. For captions, one on each page is
    // enough; the amount 150,00 belongs to the first title only, so it has to print in more than
    // one place for that title.
    for (const char *esperado : {"Comprovante de Entrega", "Motivos de não entrega", "( ) Mudou - se", "( ) Falecido",
                                 "( ) Outros (Especificar)", "Recebi(emos) o bloqueto", "Entregador", "Recibo do Sacado",
                                 "Autenticação Mecânica - Ficha de compensação", "Recebimento através do cheque número",
                                 "Local de Pagamento", "Agência / Código Cedente", "( = ) Valor do Documento",
                                 "( + ) Outros Acréscimo", "Sacador/Avalista:", "150,00", "275,50", "CPF: 123.456.789-09"})
        EXPECT_EQ(texto.count(QString::fromUtf8(esperado)) >= 2, true) << esperado;
    EXPECT_FALSE(texto.contains(QStringLiteral("CVT")));
}

TEST_F(BoletoImpressao, WithoutTheDeliveryReceiptPageOneHoldsThePayerReceiptAndTheForm)
{
    TRLBTitulo titulo;
    BoletoPreencher(titulo, 1500000, QStringLiteral("00000000201"));
    // The only setting that differs in kind from the previous test, so the missing receipt can be
    // put down to it.
    titulo.ImpCompEntrega = false;
    titulo.Preparar();
    QStringList paginas;
    const QString texto = ImpressaoTextoPdf(SalvarEGuardar(titulo, QStringLiteral("boleto-sem-comprovante"), &paginas));
    EXPECT_FALSE(texto.contains(QStringLiteral("Comprovante de Entrega")));
    EXPECT_FALSE(texto.contains(QStringLiteral("Motivos de não entrega")));
    EXPECT_TRUE(texto.contains(QStringLiteral("Recibo do Sacado")));
    EXPECT_TRUE(texto.contains(QStringLiteral("Ficha de compensação")));
    ASSERT_EQ(paginas.size(), 1);
    // The compensation form must still be readable by a scanner after the page has been laid out
    // differently.
    EXPECT_EQ(ImpressaoCodigosLidos(paginas[0], QStringLiteral("i25")), QStringList{BoletoCodigo(titulo)});
}

TEST_F(BoletoImpressao, CarnetPutsThreeLeavesOnASheetWithoutASeparatorAfterTheThird)
{
    std::vector<std::unique_ptr<TRLBTitulo>> titulos;
    // Four titles, one more than fits on a sheet, so that the second page and the restart of the
    // leaf count are tested too.
    for (int i = 0; i < 4; ++i) {
        titulos.push_back(std::make_unique<TRLBTitulo>());
        // Gives the numbers 00000000300 to 00000000303 and the amounts 100,00 to 103,00, so each
        // leaf has its own bar code.
        BoletoPreencher(*titulos.back(), 1000000 + i * 10000, QStringLiteral("0000000030%1").arg(i));
        titulos.back()->ModeloLayoutBoleto = TModeloBoleto::tpCarne;
        titulos.back()->Preparar();
    }
    TRLBTitulo &ultimo = *titulos.back();
    // Prepares the report without consuming the records; the PDF saved further down still holds
    // all four leaves.
    const auto impresso = Layout().PrepararRelatorio(ultimo);
    ASSERT_EQ(impresso->PageCount(), 2);
    // One separator after the first leaf and one after the second, none after the third, which
    // ends the sheet.
    EXPECT_EQ(BoletoLinhasPontilhadas(impresso->Pages[0]), 2);
    EXPECT_EQ(BoletoLinhasPontilhadas(impresso->Pages[1]), 1); // the fourth leaf starts the count again
    // One caption from each part of the leaf, three times on the page: every leaf is printed
    // whole.
    EXPECT_EQ(impresso->PageTexts(0).count(QStringLiteral("autenticar no verso")), 3);
    EXPECT_EQ(impresso->PageTexts(0).count(QStringLiteral("Ficha de Compensação")), 3);
    EXPECT_FALSE(impresso->PageTexts(0).contains(QStringLiteral("Comprovante de Entrega")));

    QStringList paginas;
    const QString texto = ImpressaoTextoPdf(SalvarEGuardar(ultimo, QStringLiteral("boleto-carne"), &paginas));
    EXPECT_EQ(Layout().QtdRegistros(), 0);
    EXPECT_TRUE(texto.contains(QStringLiteral("----Autenticação Mecânica----")));
    ASSERT_EQ(paginas.size(), 2);
    QStringList lidos = ImpressaoCodigosLidos(paginas[0], QStringLiteral("i25"));
    // Three codes share the page and the order in which they are read is not relied upon, so both
    // lists are sorted before comparing.
    lidos.sort();
    QStringList esperados = {BoletoCodigo(*titulos[0]), BoletoCodigo(*titulos[1]), BoletoCodigo(*titulos[2])};
    esperados.sort();
    EXPECT_EQ(lidos, esperados);
    // The fourth leaf stands alone on the second sheet.
    EXPECT_EQ(ImpressaoCodigosLidos(paginas[1], QStringLiteral("i25")), QStringList{BoletoCodigo(*titulos[3])});
}

TEST_F(BoletoImpressao, ServiceReceiptPrintsItsShortCaptionsServicesAndPassword)
{
    TRLBTitulo titulo;
    // 4200000 stands for 420,00.
    BoletoPreencher(titulo, 4200000, QStringLiteral("00000000401"));
    titulo.ModeloLayoutBoleto = TModeloBoleto::tpServico;
    titulo.Preparar();
    QStringList paginas;
    const QString texto = ImpressaoTextoPdf(SalvarEGuardar(titulo, QStringLiteral("boleto-servico"), &paginas));
    // The service model has captions of its own and is the one tested here for the service text
    // and the password.
    for (const char *esperado : {"COBRANÇA BANCÁRIA", "Cedente:", "Ag./Cód. Cedente:", "Nosso Número:", "Nº Documento:",
                                 "Espécie Docto:", "Data Docto:", "Vencimento:", "Valor R$:", "Carteira:", "Aceite:",
                                 "Data Proces.:", "Moeda:", "Taxa de coleta de lixo do exercício de 2027.", "A1B2"})
        EXPECT_TRUE(texto.contains(QString::fromUtf8(esperado))) << esperado;
    // A caption of the normal model; its absence shows that the right page model was chosen.
    EXPECT_FALSE(texto.contains(QStringLiteral("Recibo do Sacado")));
    ASSERT_EQ(paginas.size(), 1);
    EXPECT_EQ(ImpressaoCodigosLidos(paginas[0], QStringLiteral("i25")), QStringList{BoletoCodigo(titulo)});
}

TEST_F(BoletoImpressao, AnExternalTemplateOfTheBankOrTheGeneralOneReplacesTheBuiltIn)
{
    // A small template with two pages, the first for the normal model and the second for the
    // carnet. The %1 on both is replaced by a mark telling which file was used. The variable
    // ImpCompEntrega starts as false and is printed as COM or SEM, so the text shows whether the
    // run passed the title's setting on.
    const QString modelo = QStringLiteral(R"({"format": 1, "name": "externo", "title": "Boleto",
        "variables": {"ImpCompEntrega": false},
        "datasets": [{"name": "frxDBDatasetBoletos", "source": "memory", "fields": ["txtNossoNumero", "CodigoBarra"]}],
        "pages": [
          {"name": "Um", "data": [{"name": "D1", "dataset": "frxDBDatasetBoletos", "height": 20, "objects": [
            {"name": "T1", "left": 0, "top": 0, "width": 150, "height": 6, "text": "%1 NORMAL [frxDBDatasetBoletos.txtNossoNumero] [IIF(ImpCompEntrega, 'COM', 'SEM')]"}]}]},
          {"name": "Dois", "data": [{"name": "D2", "dataset": "frxDBDatasetBoletos", "height": 20, "objects": [
            {"name": "T2", "left": 0, "top": 0, "width": 150, "height": 6, "text": "%1 CARNE"}]}]}]})");
    // The assertion is allowed here because the lambda returns nothing; it leaves only the lambda,
    // not the test. The file closes when the lambda ends, so its content is complete before a run
    // reads it. Writing again under the same name replaces the old content.
    auto gravar = [&](const QString &nome, const QString &marca) {
        QFile arquivo(Pasta.filePath(nome));
        ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
        arquivo.write(modelo.arg(marca).toUtf8());
    };
    // Both files lie in one folder: one carries the bank's code in its name and the other is for
    // banks without a file of their own.
    gravar(QStringLiteral("ImpBoleto237.json"), QStringLiteral("MODELO237"));
    gravar(QStringLiteral("ImpBoleto.json"), QStringLiteral("MODELOGERAL"));

    TRLBTitulo bradesco;
    BoletoPreencher(bradesco, 1000000, QStringLiteral("00000000501"), QStringLiteral("237"));
    // Given without a final slash here and with one for the next title; both forms must find the
    // template.
    bradesco.PathModeloBoleto = Pasta.path();
    bradesco.ImpCompEntrega = true;
    bradesco.Preparar();
    QString texto = ImpressaoTextoPdf(SalvarEGuardar(bradesco, QStringLiteral("externo-237")));
    // Wallet, slash and number as the record formats them. What follows the dash is left out of
    // the comparison.
    EXPECT_TRUE(texto.contains(QStringLiteral("MODELO237 NORMAL 18/00000000501-"))) << texto.toStdString();
    // The template itself says false, so COM can only come from the title.
    EXPECT_TRUE(texto.contains(QStringLiteral(" COM")));
    EXPECT_FALSE(texto.contains(QStringLiteral("CARNE")));   // only the page of the model
    EXPECT_FALSE(texto.contains(QStringLiteral("Recibo do Sacado")));

    // Bank 001 has no template of its own in the folder, so the general one is taken, and the
    // carnet model picks its second page.
    TRLBTitulo brasil;
    BoletoPreencher(brasil, 1000000, QStringLiteral("00000000502"));
    brasil.PathModeloBoleto = Pasta.path() + QStringLiteral("/");
    brasil.ModeloLayoutBoleto = TModeloBoleto::tpCarne;
    brasil.Preparar();
    texto = ImpressaoTextoPdf(SalvarEGuardar(brasil, QStringLiteral("externo-geral")));
    EXPECT_TRUE(texto.contains(QStringLiteral("MODELOGERAL CARNE"))) << texto.toStdString();
    EXPECT_FALSE(texto.contains(QStringLiteral("NORMAL")));

    // A broken external template: the run fails, the records go all the same.
    gravar(QStringLiteral("ImpBoleto.json"), QStringLiteral("[frxDBDatasetBoletos.NaoExiste"));
    brasil.Preparar();
    // Imprimir lets the exception out, whereas SalvarPDF, tried next with the same broken
    // template, answers false. Both must empty the records.
    EXPECT_THROW(brasil.Imprimir(), Tarvik::Exception);
    EXPECT_EQ(Layout().QtdRegistros(), 0);
    // Prepared again because the failed run before it has already emptied the layout.
    brasil.Preparar();
    EXPECT_FALSE(brasil.SalvarPDF(Pasta.filePath(QStringLiteral("quebrado.pdf"))));
    EXPECT_EQ(Layout().QtdRegistros(), 0);
}

TEST_F(BoletoImpressao, SavingToAFolderThatCannotBeWrittenFailsAndLeavesNoRecord)
{
    TRLBTitulo titulo;
    BoletoPreencher(titulo, 1000000, QStringLiteral("00000000601"));
    // Folders that no one (root included) can write into: a file in the place of the folder, a
    // folder that is not there, and the kernel's process folder.
    QFile arquivo(Pasta.filePath(QStringLiteral("arquivo")));
    ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
    // Closed and left in place, so that the first path below goes through a plain file as if it
    // were a folder.
    arquivo.close();
    for (const QString &destino : {Pasta.filePath(QStringLiteral("arquivo/boleto.pdf")),
                                   Pasta.filePath(QStringLiteral("nao/existe/boleto.pdf")), QStringLiteral("/proc/boleto.pdf")}) {
        // Inside the loop because every failed run empties the layout; without it the later
        // destinations would be tried with no record.
        titulo.Preparar();
        EXPECT_FALSE(titulo.SalvarPDF(destino)) << destino.toStdString();
        EXPECT_EQ(Layout().QtdRegistros(), 0);
        // No partial file may stay behind either.
        EXPECT_FALSE(QFile::exists(destino));
    }
}

TEST_F(BoletoImpressao, PreviewShowsThePreparedBoletosAfterOnReportAndEmptiesTheRecords)
{
    std::vector<std::unique_ptr<TReportPreview>> previews;
    // The hook receives the preview in place of the usual display, and the vector takes ownership
    // of it. The hook that was there before is kept so it can be put back.
    const auto anterior = TReportPreview::SetShowHook([&](TReportPreview *APreview) { previews.emplace_back(APreview); });
    TRLBTitulo primeiro, segundo;
    BoletoPreencher(primeiro, 1000000, QStringLiteral("00000000801"));
    BoletoPreencher(segundo, 2000000, QStringLiteral("00000000802"));
    int chamadas = 0;
    // The callback must come while both records are still in the layout and must receive the very
    // title on which the preview was asked, not a copy; hence the comparison of addresses.
    segundo.OnReport = [&](TRLBTitulo &ATitulo) {
        ++chamadas;
        EXPECT_EQ(&ATitulo, &segundo);
        EXPECT_EQ(Layout().QtdRegistros(), 2);
    };
    primeiro.Preparar();
    segundo.Preparar();
    segundo.Visualizar();
    // Put back before the fatal assertion below. The hook refers to a local vector and must not
    // outlive this test.
    TReportPreview::SetShowHook(anterior);
    EXPECT_EQ(chamadas, 1);
    ASSERT_EQ(previews.size(), 1u);
    // One page for each prepared title, although only the second one was asked to show.
    EXPECT_EQ(previews[0]->PageCount(), 2);
    EXPECT_EQ(previews[0]->ZoomMode(), TPreviewZoom::PageWidth);
    // The preview keeps its pages after the records are gone, so emptying the layout does not
    // disturb it.
    EXPECT_EQ(Layout().QtdRegistros(), 0);
}

TEST_F(BoletoImpressao, TheLayoutIsSharedWhileATitleHoldsItAndThePictureStubsStayEmpty)
{
    // A weak pointer watches the layout without keeping it alive, which is what allows the check
    // for its end.
    std::weak_ptr<TLayoutBoleto> vista;
    {
        TRLBTitulo titulo;
        BoletoPreencher(titulo, 1000000, QStringLiteral("00000000701"));
        titulo.Preparar();
        vista = TLayoutBoleto::Compartilhado();
        TRLBTitulo outro;
        // Copies the data of the first title, so the second can be prepared without being filled
        // in. Its record lands in the same layout, making two.
        outro.Assign(titulo);
        outro.Preparar();
        EXPECT_EQ(vista.lock()->QtdRegistros(), 2);
        // Emptied by hand, as no run takes place in this test.
        vista.lock()->Limpar();
    }
    // Both titles went with the block, and with them the last owners of the layout.
    EXPECT_TRUE(vista.expired());

    EXPECT_TRUE(TRLBTitulo::CriarImagemBoleto().isNull());
    // A null picture must be passed through as null, not cropped.
    EXPECT_TRUE(TRLBTitulo::RecortarFichaCompensacao(TRLBTitulo::CriarImagemBoleto()).isNull());
    QImage boleto(800, 1000, QImage::Format_RGB32);
    boleto.fill(Qt::white);
    const QImage ficha = TRLBTitulo::RecortarFichaCompensacao(boleto);
    // The size of the cut for a picture of 800 by 1000; only the size is compared, as the source
    // is plain white.
    EXPECT_EQ(ficha.size(), QSize(728, 281));
}
