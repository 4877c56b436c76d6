-- Quorvel's database: farms, their animals and the generators of their keys.
-- The database itself is created with default character set UTF8.

create table fazenda (
  id integer not null,
  nome varchar(60),
  constraint pk_fazenda primary key (id)
);

create table animal (
  id integer not null,
  tag varchar(15),
  fazenda integer,
  constraint pk_animal primary key (id),
  constraint fk_animal_fazenda foreign key (fazenda) references fazenda (id)
);

create generator gen_fazenda;
create generator gen_animal;
