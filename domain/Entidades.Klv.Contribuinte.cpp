/*
 * Ties the taxpayer, service and invoice entities to their tables, one static Map per class, each
 * filling the TEntityMap it is handed and keeping no state of its own. The maps meet through
 * column names: a taxpayer's child rows carry CONTRIBUINTE_ID, and an invoice points to its
 * provider, taker and service by their keys. Tables with the TI_ prefix are code lists with
 * natural keys, while the TB_ tables name a sequence for theirs. Lengths, precisions and required
 * marks are the limits that values must meet before they are stored; nothing here checks or
 * computes a value.
 */
#include "Entidades.Klv.h"

using namespace Tarvik;

void TContribuinte::Map(TEntityMap<TContribuinte> &m)
{
    m.Table("TB_CONTRIBUINTE").Model("Klv");
    m.Key<&TContribuinte::IdContribuinte>("ID_CONTRIBUINTE").Sequence("TB_CONTRIBUINTE_PK");
    // The current status stands here and the history in its own table, and the map does not link
    // the two, so code that changes the status has to write both. The cascade leaves out removal
    // because many taxpayers share one status row.
    m.Association<&TContribuinte::Status>("STATUS").Required().Cascade(CascadeAllButRemove());
    m.Column<&TContribuinte::Tipo>("TIPO").Length(1).Required();
    // Fourteen characters hold a CNPJ as bare digits. With its punctuation it takes 18 and would
    // not fit, so the mask has to come off before the value is stored.
    m.Column<&TContribuinte::CpfCnpj>("CPF_CNPJ").Length(14).Required();
    m.Column<&TContribuinte::DataAbertura>("DATA_ABERTURA");
    m.Column<&TContribuinte::RegimeTributacao>("REGIME_TRIBUTACAO").Required();
    m.Column<&TContribuinte::PorteEmpresa>("PORTE_EMPRESA");
    m.Column<&TContribuinte::Nome>("NOME").Length(150).Required();
    m.Column<&TContribuinte::NomeFantasia>("NOME_FANTASIA").Length(100);
    m.Column<&TContribuinte::InscricaoMunicipal>("INSCRICAO_MUNICIPAL").Length(10);
    m.Column<&TContribuinte::InscricaoEstadual>("INSCRICAO_ESTADUAL").Length(20);
    m.Column<&TContribuinte::InscricaoCadastroImob>("INSCRICAO_CADASTRO_IMOB").Length(13);
    m.Column<&TContribuinte::OutroDocumento>("OUTRO_DOCUMENTO").Length(30);
    m.Column<&TContribuinte::NitPis>("NIT_PIS").Length(11);
    // The flag may be null as well as "S" or "N", so readers must decide what an unset value means
    // instead of testing only for "N". The same holds for AUTONOMO_COM_TLL.
    m.Column<&TContribuinte::SimplesNacional>("SIMPLES_NACIONAL").Length(1);
    m.Column<&TContribuinte::AutonomoComTll>("AUTONOMO_COM_TLL").Length(1);
    m.Column<&TContribuinte::Observacao>("OBSERVACAO");
    m.Column<&TContribuinte::Cep>("CEP").Length(8).Required();
    m.Column<&TContribuinte::EnderecoNumero>("ENDERECO_NUMERO").Length(20).Required();
    m.Column<&TContribuinte::EnderecoComplemento>("ENDERECO_COMPLEMENTO").Length(50);
    m.Column<&TContribuinte::PagamentoBanco>("PAGAMENTO_BANCO").Length(50);
    m.Column<&TContribuinte::PagamentoAgencia>("PAGAMENTO_AGENCIA").Length(15);
    m.Column<&TContribuinte::PagamentoConta>("PAGAMENTO_CONTA").Length(15);
    // The licence-fee measures are all nullable, which keeps "not filled in" apart from zero. Only
    // the area has decimals: 12.50 fits here, while the counts below are doubles in memory but
    // have a scale of 0, so a fraction in them would be lost in the column.
    m.Column<&TContribuinte::TllAreaComercial>("TLL_AREA_COMERCIAL").Precision(15, 2);
    m.Column<&TContribuinte::TllNumeroEmpregados>("TLL_NUMERO_EMPREGADOS").Precision(15, 0);
    m.Column<&TContribuinte::TllHoteisNumeroQuartos>("TLL_HOTEIS_NUMERO_QUARTOS").Precision(15, 0);
    m.Column<&TContribuinte::TllHospitaisNumeroLeitos>("TLL_HOSPITAIS_NUMERO_LEITOS").Precision(15, 0);
    m.Column<&TContribuinte::TllBarbeiroNumeroCadeiras>("TLL_BARBEIRO_NUMERO_CADEIRAS").Precision(15, 0);
    m.Column<&TContribuinte::TllCinemaTeatroNumLugares>("TLL_CINEMA_TEATRO_NUM_LUGARES").Precision(15, 0);
    m.Column<&TContribuinte::TllEnsinoNumeroSalas>("TLL_ENSINO_NUMERO_SALAS").Precision(15, 0);
    m.Column<&TContribuinte::TllJogosNumeroMesas>("TLL_JOGOS_NUMERO_MESAS").Precision(15, 0);
    m.Column<&TContribuinte::TllJogosNumeroPistas>("TLL_JOGOS_NUMERO_PISTAS").Precision(15, 0);
    m.Column<&TContribuinte::TllJogosNumeroAparelhos>("TLL_JOGOS_NUMERO_APARELHOS").Precision(15, 0);
    // Street, neighbourhood and service are rows shared with other records, so only saving passes
    // on to them; removing a taxpayer must not take them along.
    m.Association<&TContribuinte::Logradouro>("ID_LOGRADOURO").Required().Cascade(TCascadeType::Save);
    m.Association<&TContribuinte::Bairro>("ID_BAIRRO").Required().Cascade(TCascadeType::Save);
    m.Association<&TContribuinte::Servico>("ID_SERVICO").Required().Cascade(TCascadeType::Save);
    // The history has no back reference: its foreign column exists only in the child table.
    m.List<&TContribuinte::HistoricoSituacaoCadastral>("CONTRIBUINTE_ID")
        .Required()
        .OrderBy("Id", TSortOrder::Descending);
    // For these two lists the link belongs to the child: its Contribuinte member maps
    // CONTRIBUINTE_ID and is required, so a new line needs that member set as well as its place in
    // the list.
    m.List<&TContribuinte::Cnaes>().MappedBy<&TContribuinteCnae::Contribuinte>();
    m.List<&TContribuinte::Representantes>().MappedBy<&TContribuinteRepresentante::Contribuinte>();
}

// The entry has no member for its taxpayer. CONTRIBUINTE_ID is named only by the list in
// TContribuinte, so an entry gets its owner by being in that list. The list is sorted by Id and
// not by Data: entry 7 comes before entry 6 even if its date is earlier.
void TContribuinteSituacaoCadastral::Map(TEntityMap<TContribuinteSituacaoCadastral> &m)
{
    m.Table("TB_CONTRIBUINTE_SITUACAO").Model("Klv");
    m.Key<&TContribuinteSituacaoCadastral::Id>("ID").Sequence("TB_CONTRIBUINTE_SITUACAO_PK");
    m.Association<&TContribuinteSituacaoCadastral::Situacao>("SITUACAO_CODIGO").Required();
    m.Association<&TContribuinteSituacaoCadastral::MotivoSituacao>("SITUACAO_MOTIVO_CODIGO").Required();
    m.Column<&TContribuinteSituacaoCadastral::Data>("DATA").Required();
    m.Column<&TContribuinteSituacaoCadastral::Observacao>("OBSERVACAO").Length(500).Required();
}

void TContribuinteCnae::Map(TEntityMap<TContribuinteCnae> &m)
{
    m.Table("TB_CONTRIBUINTE_CNAE").Model("Klv");
    m.Key<&TContribuinteCnae::Id>("ID").Sequence("TB_CONTRIBUINTE_CNAE_PK");
    // The code is kept as text in the printed form of nine characters, such as 3101-2/00, and not
    // as an association to TCnae. Together with the denomination it is a copy, so a later change
    // in TI_CNAE does not reach the lines already stored.
    m.Column<&TContribuinteCnae::Cnae>("CNAE").Length(9).Required();
    m.Column<&TContribuinteCnae::Denominacao>("DENOMINACAO").Length(200).Required();
    m.Column<&TContribuinteCnae::Principal>("PRINCIPAL").Length(1);
    m.Association<&TContribuinteCnae::Contribuinte>("CONTRIBUINTE_ID").Required();
}

void TContribuinteRepresentante::Map(TEntityMap<TContribuinteRepresentante> &m)
{
    m.Table("TB_CONTRIBUINTE_REPRESENTANTE").Model("Klv");
    // The sequence name is shortened and does not follow the pattern of table name plus _PK that
    // the other maps here use. It has to match the database, so do not derive it from the table.
    m.Key<&TContribuinteRepresentante::Id>("ID").Sequence("TB_CONTRIBUINTE_REPRESEN_PK");
    m.Column<&TContribuinteRepresentante::CpfCnpj>("CPF_CNPJ").Length(14).Required();
    m.Column<&TContribuinteRepresentante::NomeRazaoSocial>("NOME_RAZAO_SOCIAL").Length(200).Required();
    m.Column<&TContribuinteRepresentante::Tipo>("TIPO").Length(1).Required();
    m.Association<&TContribuinteRepresentante::Contribuinte>("CONTRIBUINTE_ID").Required();
}

void TSituacaoCadastral::Map(TEntityMap<TSituacaoCadastral> &m)
{
    m.Table("TI_SITUACAO_CADASTRAL").Model("Klv");
    // The code itself is the key and no sequence is named, so a new row must bring its own code of
    // at most two characters. Status and reason codes live in separate tables, and the same code
    // can mean different things in each.
    m.Key<&TSituacaoCadastral::Codigo>("CODIGO").Length(2).Natural();
    m.Column<&TSituacaoCadastral::Descricao>("DESCRICAO").Length(50).Required();
}

void TMotivoSituacaoCadastral::Map(TEntityMap<TMotivoSituacaoCadastral> &m)
{
    m.Table("TI_MOTIVO_SITUACAO_CADASTRAL").Model("Klv");
    m.Key<&TMotivoSituacaoCadastral::Codigo>("CODIGO").Length(2).Natural();
    m.Column<&TMotivoSituacaoCadastral::Descricao>("DESCRICAO").Length(500).Required();
}

void TCnae::Map(TEntityMap<TCnae> &m)
{
    m.Table("TI_CNAE").Model("Klv");
    m.Key<&TCnae::Codigo>("CODIGO").Natural();
    m.Column<&TCnae::Sessao>("SESSAO").Length(1).Required();
    // Each level has the width of its printed code, punctuation included: 31 takes two characters,
    // 31.0 four, 31.01-2 seven and 3101-2/00 nine. Only the section is required, since a row fills
    // the codes down to its own level and leaves the deeper ones null.
    m.Column<&TCnae::Divisao>("DIVISAO").Length(2);
    m.Column<&TCnae::Grupo>("GRUPO").Length(4);
    m.Column<&TCnae::Classe>("CLASSE").Length(7);
    m.Column<&TCnae::Subclasse>("SUBCLASSE").Length(9);
    m.Column<&TCnae::Denominacao>("DENOMINACAO").Length(200).Required();
    m.Column<&TCnae::NotaExplicativa>("NOTA_EXPLICATIVA");
    m.Column<&TCnae::Versao>("VERSAO").Length(4);
    m.Column<&TCnae::Ativo>("ATIVO").Length(1);
}

void TLcp116::Map(TEntityMap<TLcp116> &m)
{
    m.Table("TI_LCP116").Model("Klv");
    m.Key<&TLcp116::Codigo>("CODIGO").Length(5).Natural();
    m.Column<&TLcp116::Descricao>("DESCRICAO").Length(500).Required();
}

void TServico::Map(TEntityMap<TServico> &m)
{
    m.Table("TB_SERVICO").Model("Klv");
    m.Key<&TServico::IdServico>("ID_SERVICO").Sequence("TB_SERVICO_PK");
    m.Column<&TServico::Descricao>("DESCRICAO").Length(150).Required();
    // Rates are stored in percent with two decimals: 2.5 % is 2.50. Written as the fraction 0.025
    // it would not even fit the scale.
    m.Column<&TServico::IssAliquota>("ISS_ALIQUOTA").Precision(10, 2).Required();
    m.Column<&TServico::InssCobranca>("INSS_COBRANCA").Length(1).Required();
    m.Column<&TServico::InssDeducao>("INSS_DEDUCAO").Precision(10, 2);
    m.Column<&TServico::IrDeducao>("IR_DEDUCAO").Precision(10, 2);
    m.Column<&TServico::TaxaCobranca>("TAXA_COBRANCA").Length(1).Required();
    // Required, so a service without a reduction stores 0, whereas the INSS and IR reductions
    // above may be null. A value of 40 takes a base of 1000.00 down to 600.00.
    m.Column<&TServico::ReducaoBaseCalculo>("REDUCAO_BASE_CALCULO").Precision(10, 2).Required();
    m.Column<&TServico::Observacao>("OBSERVACAO");
    // Not required, so a service may have no item of the list and readers must allow for an empty
    // association.
    m.Association<&TServico::Lcp116>("CODIGO_SERVICO").Cascade(CascadeAllButRemove());
}

void TTomador::Map(TEntityMap<TTomador> &m)
{
    m.Table("TB_TOMADOR").Model("Klv");
    m.Key<&TTomador::IdTomador>("ID_TOMADOR").Sequence("TB_TOMADOR_PK");
    m.Column<&TTomador::Tipo>("TIPO").Length(1).Required();
    m.Column<&TTomador::Nome>("NOME").Length(100).Required();
    m.Column<&TTomador::EnderecoNumero>("ENDERECO_NUMERO").Length(20).Required();
    m.Column<&TTomador::EnderecoComplemento>("ENDERECO_COMPLEMENTO").Length(50);
    m.Column<&TTomador::Cep>("CEP").Length(8).Required();
    m.Column<&TTomador::CpfCnpj>("CPF_CNPJ").Length(14).Required();
    m.Column<&TTomador::Email>("EMAIL").Length(100);
    m.Column<&TTomador::OrgaoPublico>("ORGAO_PUBLICO").Length(1).Required();
    m.Column<&TTomador::GestorNome>("GESTOR_NOME").Length(100);
    m.Column<&TTomador::GestorCargo>("GESTOR_CARGO").Length(100);
    // Street and neighbourhood are required for every taker, including type "E". The free-text
    // foreign address is an addition to them and not a replacement.
    m.Association<&TTomador::Logradouro>("ID_LOGRADOURO").Required().Cascade(TCascadeType::Save);
    m.Association<&TTomador::Bairro>("ID_BAIRRO").Required().Cascade(TCascadeType::Save);
    m.Column<&TTomador::EnderecoEstrangeiro>("ENDERECO_ESTRANGEIRO").Length(500);
}

void TNotaFiscal::Map(TEntityMap<TNotaFiscal> &m)
{
    // The number users see is unique but is not the key. Other rows refer to ID_NOTA_FISCAL, so
    // the two must not be mixed up when looking up an invoice.
    m.Table("TB_NOTA_FISCAL").Model("Klv").Unique({"CODIGO_AUTOMATICO"});
    m.Key<&TNotaFiscal::IdNotaFiscal>("ID_NOTA_FISCAL").Sequence("TB_NOTA_FISCAL_PK");
    m.Column<&TNotaFiscal::CodigoAutomatico>("CODIGO_AUTOMATICO").Required();
    m.Column<&TNotaFiscal::NotaSerie>("NOTA_SERIE").Length(3).Required();
    m.Column<&TNotaFiscal::DataLancamento>("DATA_LANCAMENTO").Required();
    m.Column<&TNotaFiscal::DataVencimento>("DATA_VENCIMENTO").Required();
    m.Column<&TNotaFiscal::Historico>("HISTORICO");
    m.Column<&TNotaFiscal::QtdEmitida>("QTD_EMITIDA").Required();
    m.Column<&TNotaFiscal::TipoRecibo>("TIPO_RECIBO").Length(1).Required();
    m.Column<&TNotaFiscal::ValorTotal>("VALOR_TOTAL").Precision(15, 2);
    m.Column<&TNotaFiscal::AliquotaBaseCalculo>("ALIQUOTA_BASE_CALCULO").Precision(15, 2);
    m.Column<&TNotaFiscal::ValorBaseCalculo>("VALOR_BASE_CALCULO").Precision(15, 2);
    m.Column<&TNotaFiscal::IssTipoValor>("ISS_TIPO_VALOR").Length(1);
    // Bases hold ten digits in all, at most 99,999,999.99, while the totals and amounts hold
    // fifteen. With type "I", a base of 1000.00 and a reference of 5.00 give an amount of 50.00;
    // the four values are stored side by side, so a change to one calls for updating the others.
    m.Column<&TNotaFiscal::IssBaseCalculo>("ISS_BASE_CALCULO").Precision(10, 2);
    m.Column<&TNotaFiscal::IssReferencia>("ISS_REFERENCIA").Precision(10, 2);
    m.Column<&TNotaFiscal::IssValor>("ISS_VALOR").Precision(15, 2);
    m.Column<&TNotaFiscal::TaxaTipoValor>("TAXA_TIPO_VALOR").Length(1);
    m.Column<&TNotaFiscal::TaxaBaseCalculo>("TAXA_BASE_CALCULO").Precision(10, 2);
    m.Column<&TNotaFiscal::TaxaReferencia>("TAXA_REFERENCIA").Precision(10, 2);
    m.Column<&TNotaFiscal::TaxaValor>("TAXA_VALOR").Precision(15, 2);
    m.Column<&TNotaFiscal::InssTipoValor>("INSS_TIPO_VALOR").Length(1);
    m.Column<&TNotaFiscal::InssBaseCalculo>("INSS_BASE_CALCULO").Precision(10, 2);
    m.Column<&TNotaFiscal::InssReferencia>("INSS_REFERENCIA").Precision(10, 2);
    m.Column<&TNotaFiscal::InssValor>("INSS_VALOR").Precision(15, 2);
    m.Column<&TNotaFiscal::IrTipoValor>("IR_TIPO_VALOR").Length(1);
    m.Column<&TNotaFiscal::IrBaseCalculo>("IR_BASE_CALCULO").Precision(10, 2);
    m.Column<&TNotaFiscal::IrReferencia>("IR_REFERENCIA").Precision(10, 2);
    m.Column<&TNotaFiscal::IrValor>("IR_VALOR").Precision(15, 2);
    m.Column<&TNotaFiscal::Rec1TipoValor>("REC1_TIPO_VALOR").Length(1);
    m.Column<&TNotaFiscal::Rec1BaseCalculo>("REC1_BASE_CALCULO").Precision(10, 2);
    m.Column<&TNotaFiscal::Rec1Referencia>("REC1_REFERENCIA").Precision(10, 2);
    m.Column<&TNotaFiscal::Rec1Valor>("REC1_VALOR").Precision(15, 2);
    m.Column<&TNotaFiscal::Status>("STATUS").Length(1).Required();
    // Nullable, because only a cancelled invoice has a date and reason. The map does not tie them
    // to status "C", so the code that cancels has to set all three.
    m.Column<&TNotaFiscal::CancelamentoData>("CANCELAMENTO_DATA");
    m.Column<&TNotaFiscal::CancelamentoMotivo>("CANCELAMENTO_MOTIVO").Length(255);
    m.Column<&TNotaFiscal::DetalheCalculoIss>("DETALHE_CALCULO_ISS").Length(1000);
    m.Column<&TNotaFiscal::DetalheCalculoInss>("DETALHE_CALCULO_INSS").Length(1000);
    m.Column<&TNotaFiscal::DetalheCalculoIr>("DETALHE_CALCULO_IR").Length(1000);
    m.Column<&TNotaFiscal::DetalheCalculoTaxa>("DETALHE_CALCULO_TAXA").Length(1000);
    m.Column<&TNotaFiscal::InssComplemento>("INSS_COMPLEMENTO").Length(1);
    m.Column<&TNotaFiscal::InssComplementoDescricao>("INSS_COMPLEMENTO_DESCRICAO").Length(1000);
    // The revenue codes are plain integers and not associations: loading an invoice gives the
    // numbers only, and the revenue itself has to be looked up separately.
    m.Column<&TNotaFiscal::IssId>("ISS_ID");
    m.Column<&TNotaFiscal::TaxaId>("TAXA_ID");
    m.Column<&TNotaFiscal::InssId>("INSS_ID");
    m.Column<&TNotaFiscal::IrId>("IR_ID");
    m.Column<&TNotaFiscal::Rec1Id>("REC1_ID");
    // Provider and taker declare no cascade, unlike the service below, so the map asks for nothing
    // to be carried over from the invoice to those two records.
    m.Association<&TNotaFiscal::Prestador>("ID_PRESTADOR").Required();
    m.Association<&TNotaFiscal::Tomador>("ID_TOMADOR").Required();
    m.Association<&TNotaFiscal::Servico>("ID_SERVICO").Required().Cascade(CascadeAllButRemove());
}

void TNotaFiscalServico::Map(TEntityMap<TNotaFiscalServico> &m)
{
    m.Table("TB_NOTA_FISCAL_ITEM").Model("Klv");
    m.Key<&TNotaFiscalServico::IdNfLancamento>("ID_NF_LANCAMENTO").Sequence("TB_NOTA_FISCAL_ITEM_PK");
    m.Column<&TNotaFiscalServico::Ordem>("ORDEM").Required();
    m.Column<&TNotaFiscalServico::Unidade>("UNIDADE").Length(5);
    m.Column<&TNotaFiscalServico::Descricao>("DESCRICAO").Length(100).Required();
    // Three decimals here against two in the price and total, so a line total needs rounding:
    // 1.255 at 9.99 gives 12.53745, stored as 12.54.
    m.Column<&TNotaFiscalServico::Quantidade>("QUANTIDADE").Precision(10, 3).Required();
    m.Column<&TNotaFiscalServico::ValorUnitario>("VALOR_UNITARIO").Precision(15, 2).Required();
    m.Column<&TNotaFiscalServico::ValorTotal>("VALOR_TOTAL").Precision(15, 2);
    // A plain number instead of an association, and TNotaFiscal has no list of its lines. The
    // invoice therefore needs its key before the lines are stored, and its lines are found by
    // querying this column.
    m.Column<&TNotaFiscalServico::IdNotaFiscal>("ID_NOTA_FISCAL").Required();
}

// Invoices have no link to this list, so a stored invoice does not show under which numbering mode
// it got its number.
void TNotaNumeracao::Map(TEntityMap<TNotaNumeracao> &m)
{
    m.Table("TI_NOTA_NUMERACAO").Model("Klv");
    m.Key<&TNotaNumeracao::CodNumeracao>("COD_NUMERACAO").Length(1).Natural();
    m.Column<&TNotaNumeracao::Descricao>("DESCRICAO").Length(20).Required();
}
