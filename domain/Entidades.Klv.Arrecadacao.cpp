/*
 * Binds the collection entities to their database tables: each static Map fills the TEntityMap it
 * receives with table, key, columns and links, and computes nothing. Required follows the member
 * types: a plain value member carries it, a std::optional one does not, so a change of nullability
 * must be made in the struct and here together. Keys are either drawn from a named sequence or
 * Natural, which marks the small code tables. A DAM links to its agreement and the agreement to
 * its bank, while bank return files and their records refer to other rows by plain numbers and
 * text.
 */
#include "Entidades.Klv.h"

using namespace Tarvik;

void TDam::Map(TEntityMap<TDam> &m)
{
    m.Table("TB_DAM").Model("Klv");
    m.Key<&TDam::IdDam>("ID_DAM").Sequence("TB_DAM_PK");
    // Adds the columns of the TLinhasReceita base to this same map; the lines below map only
    // members that TDam declares itself.
    MapLinhasReceita(m);
    m.Column<&TDam::DataLancamento>("DATA_LANCAMENTO");
    m.Column<&TDam::DataPagamento>("DATA_PAGAMENTO");
    m.Column<&TDam::DataVencimento>("DATA_VENCIMENTO");
    m.Column<&TDam::DataVencimentoOriginal>("DATA_VENCIMENTO_ORIGINAL");
    // Plain number instead of an association, because the table it points to changes with the DAM
    // type: type 3 and type 4, for instance, lead to different tables.
    m.Column<&TDam::IdDocumento>("ID_DOCUMENTO");
    // Holds the property's code, not the key of one property version, so it stays valid when the
    // property gets a new version.
    m.Column<&TDam::CodigoImovel>("CODIGO_IMOVEL");
    m.Column<&TDam::Observacao>("OBSERVACAO");
    // Required because a single instalment is stored as 0, not as null; a charge in three
    // instalments uses 1, 2 and 3.
    m.Column<&TDam::ParcelaNum>("PARCELA_NUM").Required();
    m.Column<&TDam::ParcelaQtd>("PARCELA_QTD").Required();
    m.Column<&TDam::BaseCalculoValor>("BASE_CALCULO_VALOR").Precision(15, 2).Required();
    // Two decimals apply to the rate as well as to the amounts: 2.25 fits, while 2.125 has no
    // place for its last digit.
    m.Column<&TDam::BaseCalculoAliquota>("BASE_CALCULO_ALIQUOTA").Precision(15, 2).Required();
    m.Column<&TDam::ValorTotal>("VALOR_TOTAL").Precision(15, 2);
    m.Column<&TDam::ValorParcela>("VALOR_PARCELA").Precision(15, 2);
    m.Column<&TDam::Juros>("JUROS").Precision(15, 2);
    m.Column<&TDam::Multa>("MULTA").Precision(15, 2);
    m.Column<&TDam::MultaAplicada>("MULTA_APLICADA").Precision(15, 2);
    m.Column<&TDam::Desconto>("DESCONTO").Precision(15, 2);
    m.Column<&TDam::ValorPago>("VALOR_PAGO").Precision(15, 2);
    m.Column<&TDam::CodigoBarras>("CODIGO_BARRAS").Length(48);
    m.Column<&TDam::LinhaDigitavel>("LINHA_DIGITAVEL").Length(70);
    m.Column<&TDam::QtdImpressao>("QTD_IMPRESSAO");
    m.Column<&TDam::Status>("STATUS").Length(1);
    m.Column<&TDam::CancelamentoData>("CANCELAMENTO_DATA");
    m.Column<&TDam::CancelamentoMotivo>("CANCELAMENTO_MOTIVO").Length(255);
    // Has its own code set: "P" here is a posting by Pix, whereas "P" in STATUS is a paid DAM.
    m.Column<&TDam::TipoBaixa>("TIPO_BAIXA").Length(1);
    m.Column<&TDam::RetornoId>("RETORNO_ID");
    m.Column<&TDam::RetornoSequencialRegistro>("RETORNO_SEQUENCIAL_REGISTRO");
    // Save cascades from the DAM to its type, taxpayer and agreement, so edits made to those
    // linked objects can be written along with the DAM. None of the three is Required.
    m.Association<&TDam::TipoDam>("ID_TIPO_DAM").Cascade(TCascadeType::Save);
    m.Association<&TDam::Contribuinte>("ID_CONTRIBUINTE").Cascade(TCascadeType::Save);
    m.Association<&TDam::Convenio>("ID_CONVENIO").Cascade(TCascadeType::Save);
    m.Column<&TDam::Pix>("PIX").Length(1).Required();
    m.Column<&TDam::PixReferencia>("PIX_REFERENCIA").Length(255);
    m.Column<&TDam::PixQrCode>("PIX_QRCODE").Length(500);
}

void TDamTipo::Map(TEntityMap<TDamTipo> &m)
{
    m.Table("TI_DAM_TIPO").Model("Klv");
    // The code is supplied by the program, not by a sequence; rows must agree with the constants 1
    // to 6 of TDamTipo.
    m.Key<&TDamTipo::CodDamTipo>("COD_DAM_TIPO").Natural();
    m.Column<&TDamTipo::Descricao>("DESCRICAO").Length(20).Required();
}

void TBanco::Map(TEntityMap<TBanco> &m)
{
    // The bank code must be unique, although agreements refer to the bank by ID_BANCO and not by
    // this code.
    m.Table("TC_BANCO").Model("Klv").Unique({"CODIGO"});
    m.Key<&TBanco::IdBanco>("ID_BANCO").Sequence("TC_BANCO_PK");
    m.Column<&TBanco::Codigo>("CODIGO").Length(4).Required();
    m.Column<&TBanco::Descricao>("DESCRICAO").Length(100).Required();
}

void TConvenio::Map(TEntityMap<TConvenio> &m)
{
    m.Table("TB_CONVENIO").Model("Klv");
    m.Key<&TConvenio::IdConvenio>("ID_CONVENIO").Sequence("TB_CONVENIO_PK");
    m.Column<&TConvenio::Data>("DATA").Required();
    m.Column<&TConvenio::BancoAgencia>("BANCO_AGENCIA").Length(100);
    // Eight characters is exactly the length of "FEBRABAN", the longer of the two layout names; a
    // longer name needs a wider column.
    m.Column<&TConvenio::Tipo>("TIPO").Length(8);
    // This group and the BACEN group below stay nullable, since an agreement follows just one of
    // the two layouts.
    m.Column<&TConvenio::FebrabanProduto>("FEBRABAN_PRODUTO").Length(1);
    m.Column<&TConvenio::FebrabanSegmento>("FEBRABAN_SEGMENTO").Length(1);
    m.Column<&TConvenio::FebrabanValor>("FEBRABAN_VALOR").Length(1);
    m.Column<&TConvenio::FebrabanEmpresa>("FEBRABAN_EMPRESA").Length(4);
    m.Column<&TConvenio::NumeroConvenio>("NUMERO_CONVENIO").Length(8);
    m.Column<&TConvenio::BacenAgencia>("BACEN_AGENCIA").Length(5);
    m.Column<&TConvenio::BacenAgenciaDv>("BACEN_AGENCIA_DV").Length(1);
    m.Column<&TConvenio::BacenConta>("BACEN_CONTA").Length(8);
    m.Column<&TConvenio::BacenContaDv>("BACEN_CONTA_DV").Length(1);
    m.Column<&TConvenio::BacenCedente>("BACEN_CEDENTE").Length(8);
    m.Column<&TConvenio::BacenCedenteDv>("BACEN_CEDENTE_DV").Length(1);
    m.Column<&TConvenio::BacenCarteira>("BACEN_CARTEIRA").Length(2);
    m.Association<&TConvenio::Banco>("ID_BANCO").Required().Cascade(TCascadeType::Save);
    m.Column<&TConvenio::Pix>("PIX").Length(1).Required();
}

void TReceita::Map(TEntityMap<TReceita> &m)
{
    m.Table("TB_RECEITA").Model("Klv");
    m.Key<&TReceita::IdReceita>("ID_RECEITA").Sequence("TB_RECEITA_PK");
    // Eight places hold the digits of the mask 9999.99.99 without its dots (4 + 2 + 2); the masked
    // text would need ten.
    m.Column<&TReceita::Codigo>("CODIGO").Length(8);
    m.Column<&TReceita::Descricao>("DESCRICAO").Length(100).Required();
    m.Column<&TReceita::ValorTipo>("VALOR_TIPO").Length(1);
    // The number means nothing without VALOR_TIPO: 2.50 is 2.5 percent under "I", an amount under
    // "V" and 2.5 units under "U".
    m.Column<&TReceita::Valor>("VALOR").Precision(15, 2).Required();
    m.Column<&TReceita::PossuiTeto>("POSSUI_TETO").Length(1).Required();
    m.Column<&TReceita::ValorTeto>("VALOR_TETO").Precision(15, 2);
    // Unlike the agreement link of TDam, this one has no cascade, so saving a revenue code does
    // not ask for its agreement to be saved.
    m.Association<&TReceita::Convenio>("ID_CONVENIO");
}

void TValor::Map(TEntityMap<TValor> &m)
{
    m.Table("TI_VALOR").Model("Klv");
    m.Key<&TValor::Codigo>("CODIGO").Length(1).Natural();
    m.Column<&TValor::Descricao>("DESCRICAO").Length(50).Required();
}

void TSegmento::Map(TEntityMap<TSegmento> &m)
{
    m.Table("TI_SEGMENTOS").Model("Klv");
    m.Key<&TSegmento::Codigo>("CODIGO").Length(1).Natural();
    m.Column<&TSegmento::Descricao>("DESCRICAO").Length(50).Required();
}

void TRetornoBancario::Map(TEntityMap<TRetornoBancario> &m)
{
    m.Table("TB_RETORNO_BANCARIO").Model("Klv");
    m.Key<&TRetornoBancario::Id>("ID").Sequence("TB_RETORNO_BANCARIO_PK");
    // Bank and agreement are kept as header text of 3 and 6 characters, not as links; TBanco and
    // TConvenio allow 4 and 8 for their codes, so the values cannot be assumed to match character
    // for character.
    m.Column<&TRetornoBancario::Banco>("BANCO").Length(3).Required();
    m.Column<&TRetornoBancario::NumeroConvenio>("NUMERO_CONVENIO").Length(6).Required();
    m.Column<&TRetornoBancario::SequencialArquivo>("SEQUENCIAL_ARQUIVO").Length(6).Required();
    m.Column<&TRetornoBancario::NomeArquivo>("NOME_ARQUIVO").Length(100).Required();
    m.Column<&TRetornoBancario::LeiauteArquivo>("LEIAUTE_ARQUIVO").Length(100).Required();
    m.Column<&TRetornoBancario::QtdRegistros>("QTD_REGISTROS").Required();
    m.Column<&TRetornoBancario::Status>("STATUS").Length(1).Required();
    m.Column<&TRetornoBancario::DataHora>("DATA_HORA").Required();
    m.Column<&TRetornoBancario::Usuario>("USUARIO").Length(20).Required();
    m.Column<&TRetornoBancario::Conteudo>("CONTEUDO");
}

void TRetornoBancarioRegistro::Map(TEntityMap<TRetornoBancarioRegistro> &m)
{
    m.Table("TB_RETORNO_BANCARIO_REGISTROS").Model("Klv");
    // The sequence name is shortened and does not follow the table name plus "_PK" used by the
    // other sequences here.
    m.Key<&TRetornoBancarioRegistro::Id>("ID").Sequence("TB_RETORNO_BANCARIO_R_PK");
    m.Column<&TRetornoBancarioRegistro::SequencialRegistro>("SEQUENCIAL_REGISTRO").Required();
    m.Column<&TRetornoBancarioRegistro::TipoRegistro>("TIPO_REGISTRO").Length(1).Required();
    // Nullable so that a record with no DAM number can still be stored, with its status and error
    // text.
    m.Column<&TRetornoBancarioRegistro::IdDam>("ID_DAM");
    m.Column<&TRetornoBancarioRegistro::TipoDam>("TIPO_DAM").Length(50).Required();
    m.Column<&TRetornoBancarioRegistro::DataVencimento>("DATA_VENCIMENTO").Required();
    m.Column<&TRetornoBancarioRegistro::DataPagamento>("DATA_PAGAMENTO").Required();
    m.Column<&TRetornoBancarioRegistro::ValorDam>("VALOR_DAM").Precision(15, 2).Required();
    m.Column<&TRetornoBancarioRegistro::ValorRecebido>("VALOR_RECEBIDO").Precision(15, 2).Required();
    m.Column<&TRetornoBancarioRegistro::Status>("STATUS").Length(1).Required();
    m.Column<&TRetornoBancarioRegistro::Erro>("ERRO").Length(255);
    m.Column<&TRetornoBancarioRegistro::DataHora>("DATA_HORA").Required();
    m.Column<&TRetornoBancarioRegistro::Usuario>("USUARIO").Length(20).Required();
    m.Column<&TRetornoBancarioRegistro::Conteudo>("CONTEUDO");
    // Together with SEQUENCIAL_REGISTRO this is what TDam keeps in RETORNO_ID and
    // RETORNO_SEQUENCIAL_REGISTRO to trace a payment back to its record.
    m.Column<&TRetornoBancarioRegistro::IdRetorno>("ID_RETORNO").Required();
}
