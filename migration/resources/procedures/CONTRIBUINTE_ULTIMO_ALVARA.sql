SET TERM ^ ;
create or alter procedure CONTRIBUINTE_ULTIMO_ALVARA (
  ID_CONTRIBUINTE integer)
returns (
  ID_ALVARA integer,
  DATA_LANCAMENTO date,
  TIPO_ALVARA varchar(50))
as
begin
  ID_ALVARA = null;
  DATA_LANCAMENTO = null;
  TIPO_ALVARA = null;
  select first 1 a.id_alvara, a.data_lancamento, t.descricao
  from tb_alvara a
  left join tb_alvara_tipo t on (t.id_tipo_alvara = a.id_tipo_alvara)
  where a.id_contribuinte = :ID_CONTRIBUINTE
  order by a.data_lancamento desc, a.id_alvara desc
  into :ID_ALVARA, :DATA_LANCAMENTO, :TIPO_ALVARA;
  suspend;
end^
SET TERM ; ^
