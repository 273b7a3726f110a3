SET TERM ^ ;
create or alter procedure IPTU_LOTE_PROCESSA (
  IN_ID_LOTE integer)
as
declare variable V_QTD_LANCAMENTOS integer;
declare variable V_VALOR_PROCESSADO numeric(15,2);
declare variable V_VALOR_EMITIDO numeric(15,2);
declare variable V_VALOR_ISENTO numeric(15,2);
declare variable V_QTD_NOVO integer;
declare variable V_QTD_PROCESSADO integer;
declare variable V_QTD_EMITIDO integer;
declare variable V_QTD_INCONSISTENTE integer;
declare variable V_QTD_ISENTO integer;
declare variable V_QTD_CANCELADO integer;
begin
  -- A batch without launches keeps all ten totals empty.
  if (exists(select 1 from tb_iptu_lancamentos where id_lote = :IN_ID_LOTE)) then
    select count(*),
           coalesce(sum(case when status = 'P' then iptu_valor_total end), 0),
           coalesce(sum(case when status = 'E' then iptu_valor_total end), 0),
           coalesce(sum(case when status = 'Z' then iptu_valor + tcl_valor + tcc_valor + tip_valor + tlp_valor end), 0),
           sum(case when status = 'N' then 1 else 0 end),
           sum(case when status = 'P' then 1 else 0 end),
           sum(case when status = 'E' then 1 else 0 end),
           sum(case when status = 'I' then 1 else 0 end),
           sum(case when status = 'Z' then 1 else 0 end),
           sum(case when status = 'C' then 1 else 0 end)
    from tb_iptu_lancamentos
    where id_lote = :IN_ID_LOTE
    into :V_QTD_LANCAMENTOS, :V_VALOR_PROCESSADO, :V_VALOR_EMITIDO, :V_VALOR_ISENTO, :V_QTD_NOVO,
         :V_QTD_PROCESSADO, :V_QTD_EMITIDO, :V_QTD_INCONSISTENTE, :V_QTD_ISENTO, :V_QTD_CANCELADO;
  update tb_iptu_lotes
  set qtd_lancamentos = :V_QTD_LANCAMENTOS,
      valor_processado = :V_VALOR_PROCESSADO,
      valor_emitido = :V_VALOR_EMITIDO,
      valor_isento = :V_VALOR_ISENTO,
      qtd_novo = :V_QTD_NOVO,
      qtd_processado = :V_QTD_PROCESSADO,
      qtd_emitido = :V_QTD_EMITIDO,
      qtd_inconsistente = :V_QTD_INCONSISTENTE,
      qtd_isento = :V_QTD_ISENTO,
      qtd_cancelado = :V_QTD_CANCELADO
  where id_lote = :IN_ID_LOTE;
end^
SET TERM ; ^
