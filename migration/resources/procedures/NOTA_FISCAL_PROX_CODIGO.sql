SET TERM ^ ;
create or alter procedure NOTA_FISCAL_PROX_CODIGO (
  DATA date)
returns (
  PROX_CODIGO integer)
as
declare variable QTD integer;
begin
  PROX_CODIGO = 0;
  QTD = 1;
  select coalesce(min(codigo_automatico), 0) from tb_nota_fiscal where data_lancamento = :DATA into :PROX_CODIGO;
  if (PROX_CODIGO = 0) then
    select coalesce(max(codigo_automatico), 0) from tb_nota_fiscal where data_lancamento < :DATA into :PROX_CODIGO;
  while (QTD > 0) do
  begin
    PROX_CODIGO = PROX_CODIGO + 1;
    select count(*) from tb_nota_fiscal where codigo_automatico = :PROX_CODIGO into :QTD;
  end
  suspend;
end^
SET TERM ; ^
