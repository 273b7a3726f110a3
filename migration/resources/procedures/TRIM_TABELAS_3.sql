SET TERM ^ ;
create or alter procedure TRIM_TABELAS
as
begin
  update tb_contribuinte set nome = trim(nome);
  update tb_tomador set nome = trim(nome);
  update tb_servico set descricao = trim(descricao);
  update tb_alvara_tipo set descricao = trim(descricao);
  update tb_bairro set descricao = trim(descricao);
  update tb_logradouro set descricao = trim(descricao);
  update tb_logradouro_tipo set descricao = trim(descricao);
  update tb_natureza_itbi set descricao = trim(descricao);
  update tb_receita set descricao = trim(descricao);
  suspend;
end^
SET TERM ; ^
