/*
 * Binds the tax system's parameter and index classes to their database tables, with column names,
 * lengths, decimal precision and required marks. Each Map only adds declarations to the TEntityMap
 * it receives; no row is read or written here. TParametro and TParametroLogomarca describe the
 * same table, TB_PARAMETROS, one for the settings and one for the images, so each can be loaded
 * without the other's columns. Both use a GUID key, while TIr, TInss, TUfir and TSelic take a
 * number from a sequence.
 */
#include "Entidades.Klv.h"

using namespace Tarvik;

// The settings side of TB_PARAMETROS. The image columns are left out, so reading the settings
// brings no image data along. Required() and the member's type have to change together: a column
// that loses Required() needs a std::optional member, as MultaDiaria has.
void TParametro::Map(TEntityMap<TParametro> &m)
{
    m.Table("TB_PARAMETROS").Model("Klv");
    // A GUID written as text takes 32 hexadecimal digits and 4 hyphens, 36 characters in all; with
    // braces it would take 38 and not fit.
    m.Key<&TParametro::Id>("ID").Length(36).Guid();
    // Holds the 14 digits alone; the punctuated form has 18 characters, so the punctuation has to
    // be removed before saving.
    m.Column<&TParametro::Cnpj>("CNPJ").Length(14).Required();
    m.Column<&TParametro::Nome>("NOME").Length(100).Required();
    m.Column<&TParametro::SloganPrefeito>("SLOGAN_PREFEITO").Length(100);
    m.Column<&TParametro::Email>("EMAIL").Length(200);
    m.Column<&TParametro::Site>("SITE").Length(200);
    m.Column<&TParametro::Fone>("FONE").Length(20);
    m.Column<&TParametro::Mes>("MES").Length(2);
    m.Column<&TParametro::Ano>("ANO").Length(4);
    m.Column<&TParametro::EnderecoNumero>("ENDERECO_NUMERO").Length(15);
    m.Column<&TParametro::EnderecoComplemento>("ENDERECO_COMPLEMENTO").Length(100);
    // Eight digits without the hyphen, which would make nine characters.
    m.Column<&TParametro::Cep>("CEP").Length(8).Required();
    // This flag may be NULL, unlike the two after it, so a reader has three cases to handle: "S",
    // "N" and no value.
    m.Column<&TParametro::ImprimirOp>("IMPRIMIR_OP").Length(1);
    m.Column<&TParametro::PreencherDataNaOp>("PREENCHER_DATA_NA_OP").Length(1).Required();
    m.Column<&TParametro::ExibirInformacaoCreditoContaCorrenteNaOp>("EXIBIR_INFO_CREDITO_CC_OP").Length(1).Required();
    m.Column<&TParametro::UsaCalendario>("USA_CALENDARIO").Length(1);
    m.Column<&TParametro::GestorNome>("GESTOR_NOME").Length(100);
    m.Column<&TParametro::GestorCargo>("GESTOR_CARGO").Length(100);
    m.Column<&TParametro::SecretarioNome>("SECRETARIO_NOME").Length(100);
    m.Column<&TParametro::SecretarioCargo>("SECRETARIO_CARGO").Length(100);
    m.Column<&TParametro::AssinaturaNota1>("ASSINATURA_NOTA1").Length(100);
    m.Column<&TParametro::AssinaturaNota2>("ASSINATURA_NOTA2").Length(100);
    m.Column<&TParametro::AssinaturaOp1>("ASSINATURA_OP1").Length(100);
    m.Column<&TParametro::AssinaturaOp2>("ASSINATURA_OP2").Length(100);
    m.Column<&TParametro::AssinaturaAlvara1>("ASSINATURA_ALVARA1").Length(100);
    m.Column<&TParametro::AssinaturaAlvara2>("ASSINATURA_ALVARA2").Length(100);
    m.Column<&TParametro::AssinaturaItbi1>("ASSINATURA_ITBI1").Length(100);
    m.Column<&TParametro::AssinaturaItbi2>("ASSINATURA_ITBI2").Length(100);
    m.Column<&TParametro::AssinaturaHabite1>("ASSINATURA_HABITE1").Length(100);
    m.Column<&TParametro::AssinaturaHabite2>("ASSINATURA_HABITE2").Length(100);
    m.Column<&TParametro::AssinaturaCertidao1>("ASSINATURA_CERTIDAO1").Length(100);
    m.Column<&TParametro::AssinaturaCertidao2>("ASSINATURA_CERTIDAO2").Length(100);
    // Two decimals are kept: a fine of 0.33 percent per day fits, while 0.333 needs one more.
    m.Column<&TParametro::MultaDiaria>("MULTA_DIARIA").Precision(15, 2);
    m.Column<&TParametro::MultaTeto>("MULTA_TETO").Precision(15, 2);
    m.Column<&TParametro::ExibirMultaJuros>("EXIBIR_MULTA_JUROS").Length(1).Required();
    m.Column<&TParametro::CertidaoValidade>("CERTIDAO_VALIDADE").Required();
    // The next number is an ordinary column and not a sequence, so the mapping does not advance
    // it; it changes only when a new value is saved.
    m.Column<&TParametro::CertidaoProxNumero>("CERTIDAO_PROX_NUMERO").Required();
    // The cascade leaves out removal, so deleting the parameters does not delete the certificate
    // model they point to.
    m.Association<&TParametro::CertidaoModelo>("MODELO_CERTIDAO_NEGATIVA_ID").Required().Cascade(CascadeAllButRemove());
    m.Column<&TParametro::HabiteTipoCalculo>("HABITE_TIPO_CALCULO").Length(1).Required();
    m.Column<&TParametro::HabiteCobrarTxExpediente>("HABITE_COBRAR_TX_EXPEDIENTE").Length(1).Required();
    m.Column<&TParametro::HabiteTexto1>("HABITE_TEXTO1");
    m.Column<&TParametro::HabiteTexto2>("HABITE_TEXTO2");
    // The longest value, "NF|OP", takes 5 of the 10 characters.
    m.Column<&TParametro::ExibirBancoPrestador>("EXIBIR_BANCO_PRESTADOR").Length(10);
    // From here come four pairs of a flag and its watermark text, for invoice, permit, ITBI and
    // occupancy permit. Both columns of a pair are required, so the text has to be present even
    // while the flag is "N".
    m.Column<&TParametro::ImpNotaAposPagamento>("IMP_NOTA_APOS_PAGAMENTO").Length(1).Required();
    m.Column<&TParametro::ImpNotaAposPagamentoTe>("IMP_NOTA_APOS_PAGAMENTO_TE").Required();
    m.Column<&TParametro::ImpAlvAposPagamento>("IMP_ALV_APOS_PAGAMENTO").Length(1).Required();
    m.Column<&TParametro::ImpAlvAposPagamentoTe>("IMP_ALV_APOS_PAGAMENTO_TE").Required();
    m.Column<&TParametro::ImpItbiAposPagamento>("IMP_ITBI_APOS_PAGAMENTO").Length(1).Required();
    m.Column<&TParametro::ImpItbiAposPagamentoTe>("IMP_ITBI_APOS_PAGAMENTO_TE").Required();
    m.Column<&TParametro::ImpHabAposPagamento>("IMP_HAB_APOS_PAGAMENTO").Length(1).Required();
    m.Column<&TParametro::ImpHabAposPagamentoTe>("IMP_HAB_APOS_PAGAMENTO_TE").Required();
    m.Column<&TParametro::ExibirCarimboOpNota>("EXIBIR_CARIMBO_OP_NOTA").Length(1).Required();
    m.Column<&TParametro::AlvaraCobrarTaxa>("ALVARA_COBRAR_TAXA").Length(1).Required();
    // The revenue codes are mapped as plain numbers and not as associations, so no TReceita can be
    // reached through them and the mapping declares no link to its table. Each one may be NULL,
    // which a reader has to check before using the code.
    m.Column<&TParametro::IdReceitaIss>("ID_RECEITA_ISS");
    m.Column<&TParametro::IdReceitaTaxa>("ID_RECEITA_TAXA");
    m.Column<&TParametro::IdReceitaTll>("ID_RECEITA_TLL");
    m.Column<&TParametro::IdReceitaIrpf>("ID_RECEITA_IRPF");
    m.Column<&TParametro::IdReceitaIrpj>("ID_RECEITA_IRPJ");
    m.Column<&TParametro::IdReceitaInss>("ID_RECEITA_INSS");
    m.Column<&TParametro::IdReceitaHabite>("ID_RECEITA_HABITE");
    m.Column<&TParametro::IdReceitaIptu>("ID_RECEITA_IPTU");
    m.Column<&TParametro::IdReceitaItbi>("ID_RECEITA_ITBI");
    m.Column<&TParametro::IdReceitaTcc>("ID_RECEITA_TCC");
    m.Column<&TParametro::IdReceitaTcl>("ID_RECEITA_TCL");
    m.Column<&TParametro::IdReceitaTip>("ID_RECEITA_TIP");
    m.Column<&TParametro::IdReceitaTlp>("ID_RECEITA_TLP");
    m.Column<&TParametro::IdReceitaJuros>("ID_RECEITA_JUROS");
    m.Column<&TParametro::IdReceitaMulta>("ID_RECEITA_MULTA");
    m.Column<&TParametro::NotaSerie>("NOTA_SERIE").Length(3).Required();
    m.Association<&TParametro::Logradouro>("ID_LOGRADOURO");
    m.Association<&TParametro::Bairro>("ID_BAIRRO");
    m.Association<&TParametro::NotaNumeracao>("COD_NOTA_NUMERACAO");
}

// The image side of TB_PARAMETROS. Its key and CNPJ repeat the declarations in TParametro::Map,
// because both classes describe the same row; a change to either column has to be made in both
// places.
void TParametroLogomarca::Map(TEntityMap<TParametroLogomarca> &m)
{
    // No model is named here, and NotAudited() keeps changes to the images out of auditing, which
    // TParametro does not ask for.
    m.Table("TB_PARAMETROS").NotAudited();
    m.Key<&TParametroLogomarca::Id>("ID").Length(36).Guid();
    m.Column<&TParametroLogomarca::Cnpj>("CNPJ").Length(14).Required();
    m.Column<&TParametroLogomarca::Logomarca1>("LOGOMARCA1");
    m.Column<&TParametroLogomarca::Logomarca2>("LOGOMARCA2");
    m.Column<&TParametroLogomarca::Logomarca1Hash>("LOGOMARCA1_HASH").Length(32);
    m.Column<&TParametroLogomarca::Logomarca2Hash>("LOGOMARCA2_HASH").Length(32);
    m.Column<&TParametroLogomarca::AssinaturaNotaImg>("ASSINATURA_NOTA_IMG");
    m.Column<&TParametroLogomarca::AssinaturaNotaImgHash>("ASSINATURA_NOTA_IMG_HASH").Length(32);
}

// One row holds a whole income-tax table: up to four brackets, each with a limit, a rate and a
// deduction.
void TIr::Map(TEntityMap<TIr> &m)
{
    // Two tables cannot start on the same date, so a start date identifies at most one of them.
    m.Table("TB_IR").Model("Klv").Unique({"DATA"});
    m.Key<&TIr::IdIr>("ID_IR").Sequence("TB_IR_PK");
    m.Column<&TIr::Data>("DATA").Required();
    m.Column<&TIr::DeducaoSimplificada>("DEDUCAO_SIMPLIFICADA").Precision(10, 2).Required();
    m.Column<&TIr::Faixa1>("FAIXA1").Precision(10, 2).Required();
    m.Column<&TIr::Aliquota1>("ALIQUOTA1").Precision(10, 2).Required();
    m.Column<&TIr::Deducao1>("DEDUCAO1").Precision(10, 2).Required();
    // Brackets 2 to 4 may be NULL, so a table can have fewer than four. The mapping does not tie a
    // bracket's three columns together; a reader has to check each value it uses.
    m.Column<&TIr::Faixa2>("FAIXA2").Precision(10, 2);
    m.Column<&TIr::Aliquota2>("ALIQUOTA2").Precision(10, 2);
    m.Column<&TIr::Deducao2>("DEDUCAO2").Precision(10, 2);
    m.Column<&TIr::Faixa3>("FAIXA3").Precision(10, 2);
    m.Column<&TIr::Aliquota3>("ALIQUOTA3").Precision(10, 2);
    m.Column<&TIr::Deducao3>("DEDUCAO3").Precision(10, 2);
    m.Column<&TIr::Faixa4>("FAIXA4").Precision(10, 2);
    m.Column<&TIr::Aliquota4>("ALIQUOTA4").Precision(10, 2);
    m.Column<&TIr::Deducao4>("DEDUCAO4").Precision(10, 2);
    m.Column<&TIr::AliquotaIrpj>("ALIQUOTA_IRPJ").Precision(10, 2).Required();
}

// Data is optional here, unlike TIr::Data, so code that picks a rate by date has to allow for a
// row without one.
void TInss::Map(TEntityMap<TInss> &m)
{
    m.Table("TB_INSS").Model("Klv").Unique({"DATA"});
    m.Key<&TInss::IdInss>("ID_INSS").Sequence("TB_INSS_PK");
    m.Column<&TInss::Data>("DATA");
    // The rate keeps four decimals, so 7.6525 is stored whole, while the ceiling is an amount with
    // two.
    m.Column<&TInss::Aliquota>("ALIQUOTA").Precision(10, 4).Required();
    m.Column<&TInss::ValorTeto>("VALOR_TETO").Precision(10, 2).Required();
}

// Data is a QDateTime, where TIr and TInss use QDate, so a comparison with a plain date has to
// take the time of day into account.
void TUfir::Map(TEntityMap<TUfir> &m)
{
    m.Table("TB_UFIR").Model("Klv").Unique({"DATA"});
    m.Key<&TUfir::IdUfir>("ID_UFIR").Sequence("TB_UFIR_PK");
    m.Column<&TUfir::Data>("DATA");
    m.Column<&TUfir::Valor>("VALOR").Precision(10, 4).Required();
}

// A row is identified by ID, with year and month as separate numbers and not as a date; ordering
// by time needs ANO first and MES second.
void TSelic::Map(TEntityMap<TSelic> &m)
{
    m.Table("TC_SELIC").Model("Klv");
    m.Key<&TSelic::Id>("ID").Sequence("TC_SELIC_PK");
    m.Column<&TSelic::Ano>("ANO").Required();
    m.Column<&TSelic::Mes>("MES").Required();
    // May be NULL, so a month can exist without a rate; that differs from a rate of 0.
    m.Column<&TSelic::Valor>("VALOR").Precision(15, 2);
}
